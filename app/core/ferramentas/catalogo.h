#pragma once

// The built-in tool catalogue: the 64 tools a model may be offered, each with the
// description it reads, its argument schema, the permission door it needs and whether
// it changes anything; the specifications offered to a turn (reduced ones in plan mode),
// the guidance text of the system prompt and the labels shown while a call runs.

#include "core/permissoes/permissoes.h"
#include "core/portas/transport_tipos.h"
#include "core/projetos/projeto.h"

#include <QList>
#include <QString>
#include <optional>

// One entry of the catalogue.
struct Ferramenta {
    QString nome;
    QString descricao;
    Json parametros;
    Capacidade capacidade = Capacidade::arquivos;
    bool escreve = false;
};

namespace ferramentas {

// The whole catalogue, in its fixed order.
const QList<Ferramenta>& catalogo();
// The entry with exactly that name, or none.
const Ferramenta* ferramentaPor(const QString& nome);

// The specifications offered to a model, in catalogue order: without code mode no file,
// terminal, program or device tool; never a tool whose door is denied; in plan mode the
// four reads get their reduced specifications. `permissoes` answers the doors.
QList<FerramentaSpec> especsDoCatalogo(Permissoes& permissoes, const Zona& zona, bool modoCodigo);
// What the model is told of one of the four read tools in plan mode.
FerramentaSpec _specDeLeituraPlano(const Ferramenta& ferramenta);
// The guidance paragraphs for the offered tools; empty without tools. `projetos` names the
// working folder.
QString instrucaoDeFerramentas(Projetos& projetos, const Zona& zona, const QList<FerramentaSpec>& ferramentas,
                               const std::optional<Projeto>& projeto);
// False for the device-control tools this desktop cannot serve.
bool ferramentaDisponivelNestaPlataforma(const QString& nome);
// Whether a tool changes anything; unknown names count as effectful.
bool ferramentaTemEfeito(const QString& nome);
// Whether a call is an effect: a tool that writes, except a shell command the classifier
// proves read-only.
bool chamadaTemEfeito(const PedidoFerramenta& pedido);
// The label shown while a call runs.
QString rotuloEmCurso(const PedidoFerramenta& pedido);
// The label of a tool that ran on the account server.
QString rotuloDeFerramentaRemota(const QString& nome);

} // namespace ferramentas
