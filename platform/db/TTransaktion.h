#pragma once
// A unit of work on a transaction of the connection, undone unless it is committed.

#include <QString>
#include <source_location>

class TIBTransaction;

// Starts `tr` when it is not active. Commit() makes the work durable (commit retaining: open data sets
// stay usable); when the object dies without Commit() (an early return, an exception) the work is
// rolled back (rollback retaining), with whatever was pending in the transaction before. Inside another
// TTransaktion on the same transaction the unit is a savepoint: its Commit() only releases the savepoint (the
// outer unit decides), its end without Commit() goes back to the savepoint and leaves the outer work in
// place. While a unit is open, a commit, rollback or restart of `tr` by anyone else is refused
// (ETransaktionOffen): a commit below the unit would make its work durable and its rollback void.
//
// A unit owns only its own work. A step of a dialog whose edits are pending on the transaction (the
// dialog's edit is the outer unit, ended by its save or cancel) is opened with `Schritt`: it is a
// savepoint at every depth, its Commit() leaves its work pending with the dialog's edit, and its end
// without Commit() goes back to its start, leaving what the user did before it in place.
class TTransaktion {
public:
    struct SchrittTag {};
    static constexpr SchrittTag Schritt{};

    // `wo` is named when the transaction cannot be started (it ended under an outer unit).
    explicit TTransaktion(TIBTransaction& tr, std::source_location wo = std::source_location::current());
    TTransaktion(TIBTransaction& tr, SchrittTag, std::source_location wo = std::source_location::current());
    TTransaktion(const TTransaktion&) = delete;
    TTransaktion& operator=(const TTransaktion&) = delete;
    ~TTransaktion();

    void Commit();
    // Undoes the work now; a failure of the engine is thrown (the destructor can only log it).
    void Rollback();
    bool Offen() const { return m_offen; }
    // The unit lies inside another one (a savepoint).
    bool Verschachtelt() const { return m_tiefe > 0; }
    // The unit ends at a savepoint (nested, or a step of a dialog's pending edit).
    bool Sicherungspunkt() const { return m_tiefe > 0 || m_schritt; }

private:
    void mBeginnen(const std::source_location& wo);
    void mBeenden(bool bBehalten);
    TIBTransaction& m_tr;
    int m_tiefe;
    bool m_schritt = false;
    bool m_offen = true;
};
