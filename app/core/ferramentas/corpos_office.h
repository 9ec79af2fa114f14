#pragma once

// The Office and notebook bodies: new Word documents, spreadsheets and presentations written
// into the project, their edits by exact replacements and cell changes, and notebooks edited
// cell by cell. Each reads the file through the project's file facade, changes it in memory
// off the interface thread and writes the bytes back only when the change succeeded.

class Ferramentas;

namespace corpos_office {

void registrar(Ferramentas& executor);

} // namespace corpos_office
