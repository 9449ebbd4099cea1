#pragma once

#include <QString>

// The controls the import reads and writes; the window implements it.
class ImportView
{
public:
    virtual ~ImportView() = default;

    // The path field, exactly as typed or chosen.
    virtual QString Text7() const = 0;
    // Appends to the domain list in one insertion, after its present text, without a
    // line break in between. The lines end in CR LF.
    virtual void appendToText1(const QString& lines) = 0;
};
