#pragma once

class ImportView;
class MessageDialog;

// The import of a domain-list file into the domain list: by "&Importieren", and by a
// double-click on a file once the path field names it. It only appends; a run in
// progress works on its own work list, so it may import at any time.
class DomainListImport
{
public:
    DomainListImport(ImportView& view, MessageDialog& dialog) : m_view(view), m_dialog(dialog) {}

    void Command5_Click();

private:
    ImportView& m_view;
    MessageDialog& m_dialog;
};
