#pragma once

// The rows of the conversation list in the drawer: one row per conversation and, when
// the list is grouped, a header before each group (by date, or by project and chat
// folder). Also the text forms of the long-task enumerations.

#include "core/registros/models.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <variant>

namespace models {

enum class Agrupamento { nenhum, data, projeto };

struct LinhaDeConversa {
    Conversation conversa;
};

struct CabecalhoDeGrupo {
    // "fixadas", "hoje", "ontem", "semana", "mes", "m:yyyy-MM", "p:" + project, or "p:".
    QString chave;
    // Conversations in the group, also when it is collapsed.
    int quantidade = 0;
    bool recolhido = false;
};

// The common type of the rows.
using LinhaDaLista = std::variant<LinhaDeConversa, CabecalhoDeGrupo>;

// The rows for `conversas` (in display order). `ordemDosProjetos` orders the project
// groups; `projetosConhecidos` get a group even without conversations; a header is
// collapsed when its key is in `recolhidos`, and a project group also when its bare
// name is (the list passes collapsed keys without "p:", so the group without project,
// whose bare name is empty, never collapses).
QList<LinhaDaLista> agruparConversas(const QList<Conversation>& conversas, Agrupamento agrupamento,
                                     const QStringList& ordemDosProjetos,
                                     const QStringList& projetosConhecidos, const QSet<QString>& recolhidos);

// Date group of a time in ms, against `agora`, both in local calendar days.
QString chaveDeData(qint64 ms, const QDateTime& agora);

// The value whose name equals `texto` exactly; `nenhum` otherwise.
Agrupamento agrupamentoDeTexto(const QString& texto);
// The name a grouping is stored under.
QString nomeDoAgrupamento(Agrupamento agrupamento);

// Long-task enumerations. Stored forms are the value's name alone; the text form is
// the enumeration's name, a dot and the value's name (EstadoTarefa.rodando).
enum class EstadoTarefa { rodando, pausada, terminou, falhou, parada };
enum class TipoTarefa { comando, agente };
enum class Destino { local, ssh };

QString nomeDe(EstadoTarefa valor);
QString nomeDe(TipoTarefa valor);
QString nomeDe(Destino valor);
QString textoDe(EstadoTarefa valor);
QString textoDe(TipoTarefa valor);
QString textoDe(Destino valor);

} // namespace models
