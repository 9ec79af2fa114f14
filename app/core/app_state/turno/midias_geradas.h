#pragma once

// Media the server generated during an answer, applied to the answer at the end of
// its stream, and the model a vendor client reports it really ran.

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class MotorDoTurno;
class Provedores;
class ProviderProfile;

namespace app_state {

// Downloads the images the server generated for the answer and adds them as image
// parts; saves at once and repaints when any was added.
QCoro::Task<> anexarImagensGeradas(MotorDoTurno& motor, std::shared_ptr<SessaoDeConversa> sessao,
                                   std::shared_ptr<Message> mensagem);
// Binds every generated medium to the single action that produced it.
QCoro::Task<> vincularMidiasGeradasAsAcoes(std::shared_ptr<Message> mensagem,
                                           QList<MidiaGerada> midiasGeradas,
                                           QHash<QString, OrigemDaMidia> origemDasMidias);
// A switch the vendor client made on its own becomes a failed action of the answer and
// a problem report; the answer takes the model that ran.
// The profile keeps the real model behind the alias it asked for (saved at once).
void registrarModeloQueRodou(Provedores& provedores, const ProviderProfile& perfil, Message& mensagem,
                             const QString& nome);

} // namespace app_state
