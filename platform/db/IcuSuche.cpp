#include "platform/db/IcuSuche.h"

#include <dirent.h>
#include <dlfcn.h>
#include <glob.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace IcuSuche {

namespace {

bool istIcuName(const char* s) {
    return s && !std::strchr(s, '/') &&
           (std::strncmp(s, "libicuuc.so.", 12) == 0 || std::strncmp(s, "libicui18n.so.", 14) == 0);
}

void ordnerHinzu(std::vector<std::string>& v, const std::string& s) {
    if (s.empty()) return;
    for (const std::string& x : v)
        if (x == s) return;
    v.push_back(s);
}

void ldSoConf(const std::string& sDatei, std::vector<std::string>& v, int iTiefe) {
    std::ifstream f(sDatei);
    std::string z;
    while (std::getline(f, z)) {
        if (const auto p = z.find('#'); p != std::string::npos) z.erase(p);
        const auto a = z.find_first_not_of(" \t"), e = z.find_last_not_of(" \t\r");
        if (a == std::string::npos) continue;
        z = z.substr(a, e - a + 1);
        if (z.rfind("include", 0) == 0 && z.size() > 7 && (z[7] == ' ' || z[7] == '\t')) {
            if (iTiefe > 3) continue;
            std::string sMuster = z.substr(z.find_first_not_of(" \t", 7));
            if (sMuster[0] != '/') sMuster = "/etc/" + sMuster;
            glob_t g{};
            if (glob(sMuster.c_str(), 0, nullptr, &g) == 0)
                for (size_t i = 0; i < g.gl_pathc; ++i)
                    ldSoConf(g.gl_pathv[i], v, iTiefe + 1);
            globfree(&g);
        } else if (z[0] == '/') {
            ordnerHinzu(v, z);
        }
    }
}

std::mutex& standMutex() {
    static std::mutex m;
    return m;
}
Stand& stand() {
    static Stand s;
    return s;
}

} // namespace

bool ZumLader(const char* sName, const std::set<std::string>& vorhanden) {
    if (!istIcuName(sName) || vorhanden.empty()) return true;
    return vorhanden.count(sName) > 0;
}

std::set<std::string> IcuDateien(const std::vector<std::string>& verzeichnisse) {
    std::set<std::string> namen;
    for (const std::string& sOrdner : verzeichnisse) {
        DIR* d = opendir(sOrdner.c_str());
        if (!d) continue;
        while (const dirent* e = readdir(d))
            if (istIcuName(e->d_name)) namen.insert(e->d_name);
        closedir(d);
    }
    return namen;
}

std::vector<std::string> Bibliotheksordner() {
    std::vector<std::string> v;
    if (const char* p = std::getenv("LD_LIBRARY_PATH")) {
        std::string s(p);
        for (size_t a = 0; a <= s.size();) {
            const size_t e = s.find_first_of(":;", a);
            ordnerHinzu(v, s.substr(a, (e == std::string::npos ? s.size() : e) - a));
            if (e == std::string::npos) break;
            a = e + 1;
        }
    }
    if (void* h = dlopen(nullptr, RTLD_LAZY)) {
        Dl_serinfo groesse;
        if (dlinfo(h, RTLD_DI_SERINFOSIZE, &groesse) == 0) {
            std::vector<char> puffer(groesse.dls_size);
            auto* si = reinterpret_cast<Dl_serinfo*>(puffer.data());
            if (dlinfo(h, RTLD_DI_SERINFOSIZE, si) == 0 && dlinfo(h, RTLD_DI_SERINFO, si) == 0)
                for (unsigned i = 0; i < si->dls_cnt; ++i)
                    ordnerHinzu(v, si->dls_serpath[i].dls_name);
        }
        dlclose(h);
    }
    ldSoConf("/etc/ld.so.conf", v, 0);
    return v;
}

const std::set<std::string>& Vorhanden() {
    static const std::set<std::string> namen = IcuDateien(Bibliotheksordner());
    return namen;
}

Stand Abfragen() {
    std::lock_guard<std::mutex> g(standMutex());
    return stand();
}

#if defined(__linux__) && defined(__x86_64__)

bool Aktiv() {
    return true;
}

namespace {
using DlopenFn = void* (*)(const char*, int);
void* abgewiesen(const char*, int) {
    return nullptr;
}
} // namespace

// Where the program's dlopen jumps to: the system's dlopen or, for an ICU name that no library
// folder holds, the refusal.
extern "C" __attribute__((used, visibility("default"))) DlopenFn tarvionDlopenZiel(const char* sName, int) {
    static const auto echt = reinterpret_cast<DlopenFn>(dlsym(RTLD_NEXT, "dlopen"));
    if (!istIcuName(sName)) return echt;
    const bool bLaden = ZumLader(sName, Vorhanden());
    std::lock_guard<std::mutex> g(standMutex());
    ++stand().iGefragt;
    if (!bLaden) return abgewiesen;
    ++stand().iGeladen;
    stand().geladen.emplace_back(sName);
    return echt;
}

} // namespace IcuSuche

// The program's dlopen (exported, so it stands before the system's for every library). It jumps on
// to the chosen function with the caller's return address in place, so the system's loader sees the
// original caller (its search path, its namespace).
asm(R"(
    .text
    .globl dlopen
    .type dlopen, @function
dlopen:
    .cfi_startproc
    endbr64
    push %rdi
    .cfi_adjust_cfa_offset 8
    push %rsi
    .cfi_adjust_cfa_offset 8
    sub $8, %rsp
    .cfi_adjust_cfa_offset 8
    call tarvionDlopenZiel@PLT
    add $8, %rsp
    .cfi_adjust_cfa_offset -8
    pop %rsi
    .cfi_adjust_cfa_offset -8
    pop %rdi
    .cfi_adjust_cfa_offset -8
    jmp *%rax
    .cfi_endproc
    .size dlopen, .-dlopen
)");

#else

bool Aktiv() {
    return false;
}

} // namespace IcuSuche

#endif
