// Libraries that only some commands use (Access import, Excel export, archives, SQLite, signatures) and
// the database client are loaded at the first call of one of their functions instead of at the
// program's start. The program defines each function it calls from them as an entry point of its own:
// a jump through a pointer that first leads to the binding below (dlopen of the library, dlsym of the
// function, the pointer set), and from then on to the library's function. With these definitions the
// linker needs the libraries no longer (--as-needed); a function missing from the lists below keeps its
// library linked as before. x86-64 (System V) only.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

// The functions by library: 0 SQLite, 1 libzip, 2 mdbtools, 3 libxlsxwriter, 4 libsodium, 5 the Firebird
// client (its first call is the connection of the start sequence, after the main window's first paint).
#define TARVION_SPAETE_FUNKTIONEN(F)                                                                         \
    F(0, sqlite3_bind_blob)                                                                                  \
    F(0, sqlite3_bind_double)                                                                                \
    F(0, sqlite3_bind_int64)                                                                                 \
    F(0, sqlite3_bind_null)                                                                                  \
    F(0, sqlite3_bind_text)                                                                                  \
    F(0, sqlite3_busy_timeout)                                                                               \
    F(0, sqlite3_changes)                                                                                    \
    F(0, sqlite3_close)                                                                                      \
    F(0, sqlite3_close_v2)                                                                                   \
    F(0, sqlite3_column_blob)                                                                                \
    F(0, sqlite3_column_bytes)                                                                               \
    F(0, sqlite3_column_count)                                                                               \
    F(0, sqlite3_column_decltype)                                                                            \
    F(0, sqlite3_column_double)                                                                              \
    F(0, sqlite3_column_int64)                                                                               \
    F(0, sqlite3_column_name)                                                                                \
    F(0, sqlite3_column_text)                                                                                \
    F(0, sqlite3_column_type)                                                                                \
    F(0, sqlite3_errmsg)                                                                                     \
    F(0, sqlite3_extended_result_codes)                                                                      \
    F(0, sqlite3_finalize)                                                                                   \
    F(0, sqlite3_last_insert_rowid)                                                                          \
    F(0, sqlite3_open_v2)                                                                                    \
    F(0, sqlite3_prepare_v2)                                                                                 \
    F(0, sqlite3_step)                                                                                       \
    F(1, zip_close)                                                                                          \
    F(1, zip_discard)                                                                                        \
    F(1, zip_error_code_zip)                                                                                 \
    F(1, zip_error_fini)                                                                                     \
    F(1, zip_error_init)                                                                                     \
    F(1, zip_error_init_with_code)                                                                           \
    F(1, zip_error_strerror)                                                                                 \
    F(1, zip_fclose)                                                                                         \
    F(1, zip_file_add)                                                                                       \
    F(1, zip_file_get_error)                                                                                 \
    F(1, zip_file_set_encryption)                                                                            \
    F(1, zip_fopen_index)                                                                                    \
    F(1, zip_fopen_index_encrypted)                                                                          \
    F(1, zip_fread)                                                                                          \
    F(1, zip_get_error)                                                                                      \
    F(1, zip_get_name)                                                                                       \
    F(1, zip_get_num_entries)                                                                                \
    F(1, zip_name_locate)                                                                                    \
    F(1, zip_open)                                                                                           \
    F(1, zip_set_file_compression)                                                                           \
    F(1, zip_source_buffer)                                                                                  \
    F(1, zip_source_file_create)                                                                             \
    F(1, zip_source_free)                                                                                    \
    F(1, zip_stat_index)                                                                                     \
    F(1, zip_strerror)                                                                                       \
    F(2, mdb_close)                                                                                          \
    F(2, mdb_crack_row)                                                                                      \
    F(2, mdb_find_pg_row)                                                                                    \
    F(2, mdb_free_tabledef)                                                                                  \
    F(2, mdb_get_double)                                                                                     \
    F(2, mdb_get_single)                                                                                     \
    F(2, mdb_is_user_table)                                                                                  \
    F(2, mdb_open)                                                                                           \
    F(2, mdb_read_catalog)                                                                                   \
    F(2, mdb_read_columns)                                                                                   \
    F(2, mdb_read_next_dpg)                                                                                  \
    F(2, mdb_read_pg)                                                                                        \
    F(2, mdb_read_table)                                                                                     \
    F(2, mdb_rewind_table)                                                                                   \
    F(3, format_set_num_format)                                                                              \
    F(3, lxw_strerror)                                                                                       \
    F(3, workbook_add_format)                                                                                \
    F(3, workbook_add_worksheet)                                                                             \
    F(3, workbook_close)                                                                                     \
    F(3, workbook_new)                                                                                       \
    F(3, workbook_new_opt)                                                                                   \
    F(3, worksheet_write_number)                                                                             \
    F(3, worksheet_write_string)                                                                             \
    F(4, crypto_sign_verify_detached)                                                                        \
    F(4, sodium_init)                                                                                        \
    F(5, fb_interpret)                                                                                       \
    F(5, fb_sqlstate)                                                                                        \
    F(5, isc_attach_database)                                                                                \
    F(5, isc_cancel_blob)                                                                                    \
    F(5, isc_cancel_events)                                                                                  \
    F(5, isc_close_blob)                                                                                     \
    F(5, isc_commit_retaining)                                                                               \
    F(5, isc_commit_transaction)                                                                             \
    F(5, isc_create_blob2)                                                                                   \
    F(5, isc_detach_database)                                                                                \
    F(5, isc_drop_database)                                                                                  \
    F(5, isc_dsql_allocate_statement)                                                                        \
    F(5, isc_dsql_describe)                                                                                  \
    F(5, isc_dsql_describe_bind)                                                                             \
    F(5, isc_dsql_execute)                                                                                   \
    F(5, isc_dsql_execute2)                                                                                  \
    F(5, isc_dsql_execute_immediate)                                                                         \
    F(5, isc_dsql_fetch)                                                                                     \
    F(5, isc_dsql_free_statement)                                                                            \
    F(5, isc_dsql_prepare)                                                                                   \
    F(5, isc_dsql_sql_info)                                                                                  \
    F(5, isc_event_block)                                                                                    \
    F(5, isc_event_counts)                                                                                   \
    F(5, isc_free)                                                                                           \
    F(5, isc_get_segment)                                                                                    \
    F(5, isc_open_blob2)                                                                                     \
    F(5, isc_put_segment)                                                                                    \
    F(5, isc_que_events)                                                                                     \
    F(5, isc_rollback_retaining)                                                                             \
    F(5, isc_rollback_transaction)                                                                           \
    F(5, isc_service_attach)                                                                                 \
    F(5, isc_service_detach)                                                                                 \
    F(5, isc_service_query)                                                                                  \
    F(5, isc_service_start)                                                                                  \
    F(5, isc_sqlcode)                                                                                        \
    F(5, isc_start_transaction)                                                                              \
    F(5, isc_vax_integer)

namespace {
// The position in this array is the library number that the list above passes to F, so the order
// here and the numbers there have to change together. F(4, sodium_init), for example, puts 4 into
// the function's record, and the binding then opens kBibliotheken[4], the libsodium entry. The
// number travels through assembler text, so the compiler does not compare it with the length of
// the array. A further library is appended at the end, and its functions take the next number, 6.
const char* const kBibliotheken[] = {TARVION_SONAME_SQLITE, TARVION_SONAME_ZIP,
                                     TARVION_SONAME_MDB,    TARVION_SONAME_XLSXWRITER,
                                     TARVION_SONAME_SODIUM, TARVION_SONAME_FBCLIENT};
} // namespace

// One function: where its entry point jumps to, its library, its name.
struct TSpaeteFunktion {
    // The address of the slot tarvion_spaet_ziel_NAME, not of the function: the binding writes
    // through it, and the entry point's next jump reads the new value. No C++ code builds these
    // records. The assembler text below lays each one out as three 8-byte values at offsets 0, 8
    // and 16, so the order and width of the fields here must match that .quad line.
    void** Ziel;
    // An index into kBibliotheken and into the table of handles. A long has 8 bytes in this ABI,
    // the same as one .quad, which puts Name at offset 16 where the assembler wrote it.
    long Bibliothek;
    // Points to the zero-terminated text that .asciz puts into .rodata, so it lives as long as the
    // program and is not freed. It is spelled exactly like the entry point, because both come from
    // the same macro argument; dlsym needs that spelling to find the function.
    const char* Name;
};

// Called by the entry point's first jump (below) with the argument registers saved: binds the function
// and gives its address. A library or function that cannot be loaded ends the program, as a missing
// library did at its start.
extern "C" void* tarvion_spaet_binden(TSpaeteFunktion* f) {
    // Guards the handles and serialises first calls from several threads. If two threads call the
    // same unbound function at once, both arrive here; the second one waits, finds the handle set,
    // looks up the same address and stores it again, which changes nothing. The mutex has a
    // constexpr constructor, so it is ready even for a call made while global objects are still
    // being constructed.
    static std::mutex m;
    // One handle for each library, sized from the name array (6 pointers of 8 bytes, 48 / 8 = 6)
    // so that the two can't differ in length. Null means not loaded yet. The functions of a
    // library share its handle: after crypto_sign_verify_detached has loaded libsodium, the first
    // sodium_init only needs a dlsym. The handles are not closed, since the slots keep addresses
    // inside the libraries and a later jump would lead into unmapped memory.
    static void* handles[sizeof kBibliotheken / sizeof *kBibliotheken] = {};
    // Held from the look at the handle until the slot is written, so a library that one thread is
    // still loading is not used by another. Only unbound functions pay for it, as a bound entry
    // point jumps past this code. dlopen runs the library's initialisers under this lock, and the
    // mutex is not recursive, so such an initialiser must not come back here through an unbound
    // entry point.
    std::lock_guard<std::mutex> lock(m);
    // A reference, so that the handle assigned in the next step stays in the table for later
    // calls. The index is used as it stands and must be one of the array's positions, 0 to 5.
    void*& h = handles[f->Bibliothek];
    // RTLD_NOW resolves the library's own undefined functions at once, so a dependency that lacks
    // one shows up here with a message and not later in the middle of a command. RTLD_GLOBAL
    // offers its symbols to libraries loaded afterwards, as happens with libraries linked to the
    // program.
    if (!h) h = dlopen(kBibliotheken[f->Bibliothek], RTLD_NOW | RTLD_GLOBAL);
    // The search has to go through the handle. The program itself defines a function of this name,
    // and a global search could return that entry point; its slot would then lead back to itself
    // and the jump would never end. For the same reason a failed dlopen skips the lookup: glibc
    // takes a null handle as RTLD_DEFAULT, the global search. Skipping it also leaves the error
    // text of dlopen in place for the message below.
    void* adresse = h ? dlsym(h, f->Name) : nullptr;
    // Covers both failures, a library that did not load and a function that it does not have. Past
    // this test the address is not null, which keeps null out of the slot.
    if (!adresse) {
        // dlerror describes the most recent failure, here that of dlopen if the handle is null and
        // otherwise that of dlsym. Reading it also clears it, so it is called once and before any
        // further dl function. stderr is unbuffered, so the text is out before the abort, which
        // need not flush streams.
        std::fprintf(stderr, "Tarvion: %s aus %s kann nicht geladen werden: %s\n", f->Name,
                     kBibliotheken[f->Bibliothek], dlerror());
        // There is no way to report the failure to the caller: it expects the result of the
        // function it called, of a type unknown here, and returning null would make the assembler
        // code jump to address 0. An exception is no way out either, because that code carries no
        // unwind data. Destructors and atexit handlers do not run.
        std::abort();
    }
    // Other threads may be jumping through the slot at this moment. It is 8 bytes wide and aligned
    // by .balign 8, so they read either the old address, which leads them here, or the new one,
    // but no mixture. Release order makes the loaded library visible before its address. The
    // builtin is used because the slot is a plain pointer defined in assembler, not a std::atomic.
    __atomic_store_n(f->Ziel, adresse, __ATOMIC_RELEASE);
    // The assembler code moves this from rax to r11 before it restores the saved registers, rax
    // among them, and completes the current call with it.
    return adresse;
}

// The entry point NAME jumps through tarvion_spaet_ziel_NAME, which first holds the address of
// tarvion_spaet_erst_NAME; that passes the function's record in r11 (no argument register) to
// tarvion_spaet_aufloesen.
#define TARVION_EINSPRUNG(BIB, NAME)                                                                         \
    ".pushsection .text\n"                                                                                   \
    ".globl " #NAME "\n"                                                                                     \
    ".type " #NAME ", @function\n" #NAME ":\n"                                                               \
    "    endbr64\n"                                                                                          \
    "    jmp *tarvion_spaet_ziel_" #NAME "(%rip)\n"                                                          \
    ".size " #NAME ", . - " #NAME "\n"                                                                       \
    "tarvion_spaet_erst_" #NAME ":\n"                                                                        \
    "    lea tarvion_spaet_fn_" #NAME "(%rip), %r11\n"                                                       \
    "    jmp tarvion_spaet_aufloesen\n"                                                                      \
    ".popsection\n"                                                                                          \
    ".pushsection .data\n"                                                                                   \
    ".balign 8\n"                                                                                            \
    "tarvion_spaet_ziel_" #NAME ": .quad tarvion_spaet_erst_" #NAME "\n"                                     \
    "tarvion_spaet_fn_" #NAME ": .quad tarvion_spaet_ziel_" #NAME ", " #BIB ", tarvion_spaet_name_" #NAME    \
    "\n"                                                                                                     \
    ".popsection\n"                                                                                          \
    ".pushsection .rodata\n"                                                                                 \
    "tarvion_spaet_name_" #NAME ": .asciz \"" #NAME "\"\n"                                                   \
    ".popsection\n"

// Expands to one entry point, first-jump stub, slot, record and name per listed function, followed
// by the one routine they share. Its stack arithmetic keeps rsp a multiple of 16 at the call, as
// the ABI demands: the return address and rbp take 16 bytes, the seven pushes 56 and the reserved
// area 136, and 56 + 136 = 192. Of the 136 bytes, 128 hold xmm0-7 and 8 are padding. Another push
// must be balanced there. The routine leaves by a jump, so stack arguments and return address lie
// where the library's function expects them.
asm(TARVION_SPAETE_FUNKTIONEN(TARVION_EINSPRUNG)
    // Saves the argument registers (rdi, rsi, rdx, rcx, r8, r9, xmm0-7 and rax, the vector count of a
    // variadic call), binds, restores them and jumps to the function as the caller called it.
    ".pushsection .text\n"
    ".type tarvion_spaet_aufloesen, @function\n"
    "tarvion_spaet_aufloesen:\n"
    "    push %rbp\n"
    "    mov %rsp, %rbp\n"
    "    push %rdi\n"
    "    push %rsi\n"
    "    push %rdx\n"
    "    push %rcx\n"
    "    push %r8\n"
    "    push %r9\n"
    "    push %rax\n"
    "    sub $136, %rsp\n"
    "    movdqu %xmm0, 0(%rsp)\n"
    "    movdqu %xmm1, 16(%rsp)\n"
    "    movdqu %xmm2, 32(%rsp)\n"
    "    movdqu %xmm3, 48(%rsp)\n"
    "    movdqu %xmm4, 64(%rsp)\n"
    "    movdqu %xmm5, 80(%rsp)\n"
    "    movdqu %xmm6, 96(%rsp)\n"
    "    movdqu %xmm7, 112(%rsp)\n"
    "    mov %r11, %rdi\n"
    "    call tarvion_spaet_binden\n"
    "    mov %rax, %r11\n"
    "    movdqu 0(%rsp), %xmm0\n"
    "    movdqu 16(%rsp), %xmm1\n"
    "    movdqu 32(%rsp), %xmm2\n"
    "    movdqu 48(%rsp), %xmm3\n"
    "    movdqu 64(%rsp), %xmm4\n"
    "    movdqu 80(%rsp), %xmm5\n"
    "    movdqu 96(%rsp), %xmm6\n"
    "    movdqu 112(%rsp), %xmm7\n"
    "    add $136, %rsp\n"
    "    pop %rax\n"
    "    pop %r9\n"
    "    pop %r8\n"
    "    pop %rcx\n"
    "    pop %rdx\n"
    "    pop %rsi\n"
    "    pop %rdi\n"
    "    pop %rbp\n"
    "    jmp *%r11\n"
    ".size tarvion_spaet_aufloesen, . - tarvion_spaet_aufloesen\n"
    ".popsection\n");
