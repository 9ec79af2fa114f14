#pragma once

// The one sentence every team screen shows for a failure, and the short notice that shows it.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <exception>

class CaixaDaEquipe;
class QWidget;
struct ResumoEquipe;

namespace equipe_page {

// The team server's own "message" (trimmed) when it sent one; else the error's readable text
// (state errors, such as signed out or the account changed, as they stand); anything else
// "Não consegui falar com o servidor agora. Tente de novo.".
QString textoDoErroDaEquipe(const std::exception_ptr& falha);
QString textoDoErroDaEquipe(const std::exception& falha);
// A short notice at the top of `contexto`'s window; nothing without a context.
void avisarEquipe(QWidget* contexto, const QString& texto);

// Whether a room is a team AI conversation: the inbox's "tipo" when it lists the room, else
// the "tipo" of a one-off read of the room; false on any failure.
QCoro::Task<bool> _ehConversaDeIa(CaixaDaEquipe& caixa, QString salaId);
// Opens a team room from `contexto`: an AI room as its shared AI chat, any other in the
// messages screen; nothing once `contexto` went away.
QCoro::Task<> abrirSalaDaEquipe(QWidget* contexto, QString salaId, QString equipeId, CaixaDaEquipe& caixa);

// The member objects of a team's detail (GET "/" + team id), in the server's order.
QCoro::Task<QList<Json>> membrosDaEquipe(QString equipeId);
// Creates a room of kind "direta" (a member, or "ia", picked in a drop-down under `ancora`),
// "grupo" (a name and the members ticked, never oneself), "canal" or "ia" (a name or a
// subject) in `equipe`, restarts the inbox and opens the new room. Giving up sends nothing;
// a failure ends in one notice while `contexto` is shown.
QCoro::Task<> criarConversaDaEquipe(QWidget* contexto, ResumoEquipe equipe, QString tipo, QWidget* ancora,
                                    CaixaDaEquipe& caixa);

} // namespace equipe_page
