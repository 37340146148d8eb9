/*
 * Nests units of work in one TIBTransaction. The counter m_einheiten in the transaction gives each
 * unit its depth, and the depth names its savepoint. A unit with a savepoint releases it or rolls
 * back to it; one without ends the transaction's work through beendenRetaining. Units must end in
 * reverse order of their start.
 */
#include "platform/db/TTransaktion.h"

#include "platform/db/IBDatabase.h"

#include <QtGlobal>

namespace {
QString sPunkt(int tiefe) {
    return QStringLiteral("TARVION_EINHEIT_%1").arg(tiefe);
}
} // namespace

TTransaktion::TTransaktion(TIBTransaction& tr, std::source_location wo) : m_tr(tr), m_tiefe(tr.m_einheiten) {
    mBeginnen(wo);
}

TTransaktion::TTransaktion(TIBTransaction& tr, SchrittTag, std::source_location wo)
    : m_tr(tr), m_tiefe(tr.m_einheiten), m_schritt(true) {
    mBeginnen(wo);
}

void TTransaktion::mBeginnen(const std::source_location& wo) {
    m_tr.EnsureStarted(wo);
    if (Sicherungspunkt())
        m_tr.DefaultDatabase()->ExecuteImmediate(QStringLiteral("SAVEPOINT ") + sPunkt(m_tiefe), &m_tr);
    // Raised only after the savepoint exists: if a constructor throws, no destructor runs to lower
    // the count again.
    ++m_tr.m_einheiten;
}

TTransaktion::~TTransaktion() {
    if (!m_offen) return;
    try {
        mBeenden(false);
    } catch (const std::exception& e) {
        // A destructor must not throw; the engine has dropped the work when the connection is gone.
        qWarning("Die Transaktion konnte nicht zurückgesetzt werden: %s", e.what());
    }
}

void TTransaktion::Commit() {
    if (m_offen) mBeenden(true);
}

void TTransaktion::Rollback() {
    if (m_offen) mBeenden(false);
}

void TTransaktion::mBeenden(bool bBehalten) {
    // Cleared first, so that when the statement below throws, the destructor does not try to end
    // the unit again.
    m_offen = false;
    --m_tr.m_einheiten;
    if (!m_tr.InTransaction()) return; // closed in between: the engine has ended it
    if (Sicherungspunkt()) {
        m_tr.DefaultDatabase()->ExecuteImmediate(
            (bBehalten ? QStringLiteral("RELEASE SAVEPOINT ") : QStringLiteral("ROLLBACK TO SAVEPOINT ")) +
                sPunkt(m_tiefe),
            &m_tr);
    } else {
        m_tr.beendenRetaining(bBehalten);
    }
}
