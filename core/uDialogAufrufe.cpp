/*
 * Keeps the single table of dialog callbacks, created on first use.
 */
#include "core/uDialogAufrufe.h"

TDialogAufrufe& DialogAufrufe() {
    static TDialogAufrufe aufrufe;
    return aufrufe;
}
