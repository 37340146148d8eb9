#pragma once
// Common base of the database connection components (Firebird, and the library's second driver).

class TCustomConnection {
public:
    virtual ~TCustomConnection() = default;
    virtual bool Connected() const = 0;
};
