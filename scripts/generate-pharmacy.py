#!/usr/bin/env python3
"""Makes a synthetic pharmacy database and a matching stock list.

The database has the pharmacy program's catalogue shape (tests/fixtures/
pharmacy_schema.sql), its names (group and stock names) in the Turkish
collation PXW_TURK as a pharmacy's database declares them, with a few stock
groups and --known cards; the list has
--lines products in the fixed columns of KAMUSTOK.TXT, Windows-1254 encoded,
the first --known of them already in the catalogue (so a run skips them) and
the rest new. Product i always has the barcode 869 followed by i in ten digits.
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "..", "tests", "fixtures", "pharmacy_schema.sql")

GROUPS = ["KAMU İLAÇ GRUBU", "ÇOCUK MAMALARI", "KOZMETİK ÜRÜNLER", "MEDİKAL MALZEME", "GIDA TAKVİYESİ"]
NAMES = ["PAROL", "ŞURUP", "KREM", "MERHEM", "DAMLA", "İLAÇ", "GÖZ DAMLASI", "ÇOCUK ŞURUBU", "AĞRI KESİCİ",
         "ÖKSÜRÜK PASTİLİ", "BURUN SPREYİ", "VİTAMİN C", "ŞAMPUAN", "DİŞ MACUNU", "GÜNEŞ KREMİ", "IŞIK FİLTRESİ",
         "BOĞAZ SPREYİ", "KAŞINTI JELİ", "ÜRE KREMİ", "SİNDİRİM ENZİMİ"]
FORMS = ["500 MG 20 TABLET", "250 MG/5 ML 100 ML", "%1 30 G", "10 ML", "FİLM TABLET 30", "EFERVESAN 20",
         "KAPSÜL 14", "JEL 50 G", "SPREY 15 ML", "FLAKON 5 ML"]


def barcode(i):
    return "869" + str(i).zfill(10)


def product_name(rng):
    return (rng.choice(NAMES) + " " + rng.choice(FORMS))[:50]


def list_line(i, rng, year):
    profit = rng.choice(["25", "25,00", "30", "12.5", "%18"])
    vat = rng.choice(["8", "18", "1", " 8"])
    date = "%02d.%02d.%04d" % (rng.randint(1, 28), rng.randint(1, 12), year - rng.randint(0, 3))
    price = ("%.2f" % rng.uniform(1, 950)).replace(".", ",")
    line = barcode(i).ljust(13) + " " + product_name(rng).ljust(50) + " " + profit.rjust(10) + " " + \
        vat.rjust(3) + " " + date.ljust(10) + " " + price.rjust(10)
    return line


def write_list(path, lines, seed, year):
    rng = random.Random(seed)
    with open(path, "wb") as out:
        out.write("KAMU ÖDEME GRUPLARI ÜRÜN LİSTESİ\r\n".encode("cp1254"))
        out.write("BARKOD        ÜRÜN ADI                                            KAR ORANI KDV TARİH      FİYAT\r\n"
                  .encode("cp1254"))
        for i in range(lines):
            out.write(list_line(i, rng, year).encode("cp1254") + b"\r\n")


# Name columns, sorted in Turkish alphabetical order ("ÇOCUK" before "GIDA").
NAME_COLUMNS = ("ADI", "STOKADI")


def with_turkish_names(schema):
    """The schema with the Turkish collation declared on every name column."""
    for column in NAME_COLUMNS:
        schema, found = re.subn(r"^(\s*%s\s+VARCHAR\(\d+\))" % column, r"\1 COLLATE PXW_TURK", schema,
                                flags=re.MULTILINE)
        if found != 1:
            sys.exit("generate-pharmacy: the schema has no single text column %s" % column)
    return schema


def sql_text(s):
    return "'" + s.replace("'", "''") + "'"


SHARED_LOCK_FOLDER = "/tmp/firebird"


def lock_folder_env():
    """FIREBIRD_LOCK for isql when this user cannot use the engine's shared
    lock folder (the group firebird's, or another user's): a folder of his
    own, as the program itself takes. Safe for a database being made: no
    other engine has it open. Nothing when FIREBIRD_LOCK is set, for root, or
    when the shared folder is usable."""
    if os.environ.get("FIREBIRD_LOCK") or os.geteuid() == 0:
        return {}
    if os.path.isdir(SHARED_LOCK_FOLDER):
        init = os.path.join(SHARED_LOCK_FOLDER, "fb_init")
        if os.access(SHARED_LOCK_FOLDER, os.R_OK | os.W_OK | os.X_OK, effective_ids=True) and \
                (not os.path.exists(init) or os.access(init, os.R_OK | os.W_OK, effective_ids=True)):
            return {}
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    if runtime.startswith("/") and os.path.isdir(runtime) and os.stat(runtime).st_uid == os.geteuid():
        folder = os.path.join(runtime, "tesvira-firebird")
    else:
        folder = "/tmp/tesvira-firebird-%d" % os.geteuid()
    try:
        os.mkdir(folder, 0o700)
    except FileExistsError:
        pass
    status = os.lstat(folder)
    if not os.path.isdir(folder) or os.path.islink(folder) or status.st_uid != os.geteuid():
        sys.exit("generate-pharmacy: the lock folder %s is not this user's" % folder)
    return {"FIREBIRD_LOCK": folder}


def create_database(path, known):
    if os.path.exists(path):
        sys.exit("generate-pharmacy: %s exists; remove it first" % path)
    with open(SCHEMA, "rb") as f:
        schema = f.read().decode("ascii")
    parts = ["SET SQL DIALECT 1;",
             "SET NAMES WIN1254;",
             "CREATE DATABASE %s USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1254;" % sql_text(path),
             with_turkish_names(schema), "COMMIT;"]
    for key, name in enumerate(GROUPS, start=1):
        parts.append("INSERT INTO STOKGRUP (KAYNO, ADI, KDVOR, KARORAN) VALUES (%d, %s, 8, 25);" % (key, sql_text(name)))
    parts.append("SET TERM ^ ;")
    parts.append("""EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < %d) DO
  BEGIN
    INSERT INTO STOK (SKOD, BARKOD1, STOKADI, STOKGRUP, RECTIP, HESTIP, MIADTAKIP, KDVOR, KAROR, SATIS)
    VALUES (:I + 1, '869' || LPAD(:I, 10, '0'), 'KAYITLI ÜRÜN ' || :I, 1 + MOD(:I, %d), 0, 0, 1, 8, 25, 2);
    I = I + 1;
  END
END^""" % (known, len(GROUPS)))
    parts.append("SET TERM ; ^")
    parts.append("SET GENERATOR SKOD TO %d;" % known)
    parts.append("COMMIT;")
    with tempfile.NamedTemporaryFile("wb", suffix=".sql", delete=False) as script:
        script.write("\n".join(parts).encode("cp1254"))
        script_path = script.name
    try:
        env = dict(os.environ, LC_ALL="C", **lock_folder_env())
        result = subprocess.run(["isql-fb", "-q", "-b", "-i", script_path], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        output = result.stdout.decode("utf-8", "replace")
        errors = [l for l in output.splitlines() if l and "DATE data type is now called TIMESTAMP" not in l
                  and not l.startswith("SQL warning code")]
        if result.returncode != 0:
            sys.exit("generate-pharmacy: isql failed:\n" + "\n".join(errors))
    finally:
        os.unlink(script_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--database", help="database file to create (absolute path)")
    parser.add_argument("--list", help="stock list file to write")
    parser.add_argument("--lines", type=int, default=100, help="products in the list")
    parser.add_argument("--known", type=int, default=None,
                        help="how many of them the catalogue already has (default: --known-share of --lines)")
    parser.add_argument("--known-share", type=float, default=0.5, help="share of known products, 0..1")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--year", type=int, default=2026, help="latest year of the price dates")
    args = parser.parse_args()
    known = args.known if args.known is not None else int(round(args.lines * args.known_share))
    if args.database:
        create_database(os.path.abspath(args.database), known)
    if args.list:
        write_list(args.list, args.lines, args.seed, args.year)


if __name__ == "__main__":
    main()
