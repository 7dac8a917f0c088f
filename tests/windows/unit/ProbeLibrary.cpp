// A library whose only export says it was loaded.
extern "C" __declspec(dllexport) int tesvira_probe_answer() { return 42; }
