// A stand-in for a client library in the search test: its one export names
// which copy it is (TESVIRA_DUMMY_NAME, set by the build).
extern "C" __declspec(dllexport) const char* tesvira_client_name() { return TESVIRA_DUMMY_NAME; }

#ifdef TESVIRA_DUMMY_OLD_CLIENT
// A client older than Firebird 2.5: every entry point the program binds but
// fb_shutdown_callback, which 2.5 brought. None is ever called.
#define TESVIRA_STUB(name) \
    extern "C" __declspec(dllexport) int name() { return 0; }
TESVIRA_STUB(isc_attach_database)
TESVIRA_STUB(isc_detach_database)
TESVIRA_STUB(isc_database_info)
TESVIRA_STUB(isc_start_multiple)
TESVIRA_STUB(isc_commit_retaining)
TESVIRA_STUB(isc_rollback_retaining)
TESVIRA_STUB(isc_commit_transaction)
TESVIRA_STUB(isc_rollback_transaction)
TESVIRA_STUB(isc_dsql_allocate_statement)
TESVIRA_STUB(isc_dsql_prepare)
TESVIRA_STUB(isc_dsql_describe_bind)
TESVIRA_STUB(isc_dsql_describe)
TESVIRA_STUB(isc_dsql_execute2)
TESVIRA_STUB(isc_dsql_fetch)
TESVIRA_STUB(isc_dsql_free_statement)
TESVIRA_STUB(isc_dsql_sql_info)
TESVIRA_STUB(isc_sqlcode)
TESVIRA_STUB(fb_interpret)
#endif
