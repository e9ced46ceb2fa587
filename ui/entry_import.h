#pragma once

// Importing another password manager's export (vault/import_sources.h) into
// a group of the password library from the window: the person chooses the
// file, reads what the import will do (entries and groups added, entries
// skipped as already present, rows that cannot be imported with their line
// numbers) and says yes before anything is saved; the import is one save,
// all or none. Afterwards the trees and the list show the new groups and
// entries, and the person is offered to delete the export, which holds the
// passwords in plain text. UI thread only.

#include <cstdint>

namespace ui {

class CMainWnd;
struct AppContext;

// The whole import into the password-library group `groupId`, from the file
// dialog to the offer to delete the export.
void ImportEntriesInto(CMainWnd& frame, AppContext& app, int32_t groupId);

}  // namespace ui
