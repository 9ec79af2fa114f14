#pragma once

// Texts of the long tasks page that do not come from the translation tables as they stand: the
// resources tab's label, which reads a shorter word in Portuguese, and the two texts of the
// partial-priority notice, kept in three versions chosen by the interface language.

#include <QString>

namespace tarefas_longas_textos {

// "Recursos" in Portuguese, else the translation of "Recursos da tarefa".
QString rotuloAbaRecursos();
// The same rule for the third tab of a mission's detail.
QString rotuloAbaRecursosDaMissao();
// Portuguese for "pt", Japanese for "ja", English for every other language.
QString textoPrioridadeParcial();
QString textoTarefasPausadas();

} // namespace tarefas_longas_textos
