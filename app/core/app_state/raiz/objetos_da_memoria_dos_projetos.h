#pragma once

// The host the root's project-memory coordinator is made on.

class AnfitriaoDaMemoriaDosProjetos;

// The root's one, kept for the whole process: it answers with the process objects of each
// moment (the store, the permission doors, the project registry).
AnfitriaoDaMemoriaDosProjetos& objetosDaMemoriaDosProjetos();
