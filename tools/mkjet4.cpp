// mkjet4 FILE.mdb — writes the example database of the earlier version (Microsoft Jet 4):
//   Kostenarten                two houses, "Lindenstraße 12" (3 units) and "Gartenweg 3" (2 units),
//                              period 01.01.2023–31.12.2023, cost lines with allocation-key names
//   KostenartenHausnahe        household-related costs of "Lindenstraße 12"
//   Mieter-Stammdaten          seven tenant rows: a tenant change on 1.OG of the first house, a second
//                              period of "Becker" (a continuation row without address), a surname with
//                              a character outside WIN1252 ("Yılmaz")
//   Mieter-StammdatenHausnahe  direct costs of tenant 1 of the first house
// Every column the import reads is present. Check it with: mdb-tables -1 FILE.mdb; mdb-json FILE.mdb T
// mkjet4 --bearbeitet FILE.mdb — the same example as Access leaves it after edits (reads the same):
//   a deleted house and a deleted tenant row still in the file (slots flagged 0xC000), the house
//   "Gartenweg 3" and two tenant rows moved to a later page (slot 0x4000 with a pointer, the row's
//   new slot 0x8000)

#include "tools/mkjet4_beispiel.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool bearbeitet = argc == 3 && QByteArray(argv[1]) == "--bearbeitet";
    if (argc != 2 && !bearbeitet) {
        std::fprintf(stderr, "Aufruf: mkjet4 [--bearbeitet] DATEI.mdb\n");
        return 2;
    }
    try {
        jet4::WriteJet4(QString::fromLocal8Bit(argv[argc - 1]),
                        bearbeitet ? jet4::BeispielTabellenBearbeitet() : jet4::BeispielTabellen());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkjet4: %s\n", e.what());
        return 1;
    }
    return 0;
}
