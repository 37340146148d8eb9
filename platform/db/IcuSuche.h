#pragma once
// The embedded engine's search for the ICU libraries. Firebird 3 has no setting for it: it tries one
// versioned file name after the other (libicuuc.so.5, libicuuc.so.4_19, libicuuc.so.419, … up to the
// installed version), some 300 names, each a full search of the library path (about 1,900 failed
// opens at the first attach). The program's own dlopen answers an ICU name that no library folder
// holds at once, without a search; every other name goes to the system's loader unchanged.

#include <set>
#include <string>
#include <vector>

namespace IcuSuche {

struct Stand {
    int iGefragt = 0;                 // ICU names the engine asked for
    int iGeladen = 0;                 // of them handed to the system's loader
    std::vector<std::string> geladen; // those names, in order
};

// Whether a name goes to the system's loader: anything but an ICU library name does; an ICU name
// does when one of the library folders holds it, or when none holds any ICU library at all (then the
// loader searches as it would).
bool ZumLader(const char* sName, const std::set<std::string>& vorhanden);

// The ICU library names (libicuuc.so.*, libicui18n.so.*) in the folders.
std::set<std::string> IcuDateien(const std::vector<std::string>& verzeichnisse);

// The folders the loader searches for a name without a path: LD_LIBRARY_PATH, the program's own
// search path, the system folders and those of /etc/ld.so.conf.
std::vector<std::string> Bibliotheksordner();

// Reads the ICU names of the library folders once (before the engine's first attach).
const std::set<std::string>& Vorhanden();

// True where the program's dlopen stands before the system's (Linux on x86-64).
bool Aktiv();

Stand Abfragen();

} // namespace IcuSuche
