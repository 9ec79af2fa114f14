#pragma once

// The push session of the signed-in account on this device and the announcement of a
// device event (a desktop notice here, a push event for the person's other devices).
// On this desktop there is no push token: registering the device has no effect. Also
// the notice links ("lumora://…") every notice carries.
//
// Not yet: push registers no device token.

#include "core/avisos/anfitriao_dos_avisos.h"
#include "core/base/fila_serial.h"
#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// Where a notice link leads.
enum class TipoDeDestino { sinapse, conversa, avisos, tarefas, creditos, atualizar, equipe, mensagens };

struct DestinoDoAviso {
    TipoDeDestino tipo = TipoDeDestino::avisos;
    QString sinapseId;
    QString conversaId;
    std::optional<QString> aba;
    QString equipeId;
    QString salaId;
    QString convite;
    QString contaDoCanal;        // messaging inbox: "<channel>:<account>"
    QString conversaDoCanal;     // messaging inbox: conversation id or phone number
    std::optional<QString> acao; // "assumir" or "responder"

    bool operator==(const DestinoDoAviso&) const = default;
};

namespace push {

// A conversation id as links carry it: a UUID, in any letter case.
bool ehIdDeConversa(const QString& texto);
// The destination a "lumora" notice link names; none for any other text.
std::optional<DestinoDoAviso> destinoDoLink(const QString& link);
// Trimmed, cut to `limite` characters followed by "…" when longer.
QString cortar(const QString& texto, qsizetype limite);

} // namespace push

class PushLumora {
public:
    // The program's push session is the root's (AppState::push()), made on the root's host;
    // whoever needs it is handed it.
    explicit PushLumora(AnfitriaoDoPush& anfitriao) : _anfitriao(anfitriao) {}

    // Installed by the central state object when it starts push.
    std::function<QCoro::Task<Json>(QString metodo, QString caminho, Json corpo)> requisitar;
    std::function<QString()> contaAtual;
    std::function<QCoro::Task<QString>()> idDoAparelho;
    std::function<bool()> emPrimeiroPlano;
    // Opens the place a notice link names; installed by the main window's start.
    std::function<void(QString link)> abrirLink;

    // Opens the session for the signed-in account (once per account).
    void abrirSessao();
    // Ends the session on this device.
    void encerrarSessaoLocal();
    // Registers this device for push delivery; one at a time, never fails.
    QCoro::Task<> registrar(bool forcar = false);
    // Ends the session here and drops the device's push registration. Never fails.
    QCoro::Task<> desregistrar();
    // The person's switch for one kind of notice ("push_pref_" + kind); on by default.
    bool ligado(const QString& tipoDoAviso) const;
    // The first 16 hex digits of the SHA-256 of the session's account while it is open
    // for the current account; none otherwise.
    std::optional<QString> contaConfirmadaDosAvisos() const;
    qint64 geracao() const { return _geracao; }
    bool sessaoAberta() const { return !_fechada; }
    // In the background: a desktop notice, then the event for the other devices when an
    // account is signed in. Never fails.
    QCoro::Task<> avisarDoAparelho(QString chave, QString link, QString texto, QString titulo);

private:
    QString _conta() const { return contaAtual ? contaAtual() : QString(); }

    AnfitriaoDoPush& _anfitriao;
    bool _fechada = true;
    bool _encerradaAqui = false;
    QString _contaDaSessao;
    qint64 _geracao = 0;
    FilaSerial _registros;
};
