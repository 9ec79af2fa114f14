#pragma once

// Links that open things inside the application: "lumora://conversa/<id>", web links to a
// conversation, the update screen, a notice's destination and the executor pairing of a
// conversation driven from the web panel. They arrive among the launch arguments of the
// main window and through the channel "parlatro.zu/deep_links"; conversation and pairing
// links are handled strictly one after another.

#include "core/base/fila_serial.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// A parsed "lumora://executor/pair-<32 hex>?secret=…&conversation=<UUID>".
struct PareamentoExecutorDoLink {
    QString codigo;
    QString secret;
    QString conversation;

    bool operator==(const PareamentoExecutorDoLink&) const = default;
};

namespace deep_links {

inline constexpr char16_t kCanal[] = u"parlatro.zu/deep_links";

// The web app's host of "https://<host>/c/<id>" links: "app." + the house domain.
QString hostDoAppWeb();
std::optional<QString> conversaIdDoLink(const QString& texto);
std::optional<PareamentoExecutorDoLink> pareamentoExecutorDoLink(const QString& texto);
bool ehLinkDeAtualizacao(const QString& texto);
// The first launch argument that is a conversation or pairing link: the one a launch opens
// (update and notice links among the arguments are not acted on).
std::optional<QString> linkDosArgumentos(const QStringList& argumentos);
// The first launch argument the receiving routine acts on (also update and notice links):
// the one a later launch hands to the main window already running.
std::optional<QString> linkParaAJanelaAberta(const QStringList& argumentos);

} // namespace deep_links

// The window root makes the one its launch and channel hand links to.
class DeepLinks {
public:
    DeepLinks() = default;
    DeepLinks(const DeepLinks&) = delete;
    DeepLinks& operator=(const DeepLinks&) = delete;

    using AbrirConversa = std::function<QCoro::Task<bool>(QString id)>;
    using AceitarPareamento = std::function<QCoro::Task<bool>(PareamentoExecutorDoLink)>;
    using Desfecho = std::function<void(bool)>;

    // Installed by the main window's start: the update screen and a notice's destination.
    std::function<void()> abrirVersaoNova;
    std::function<void(QString link)> abrirLinkDoAviso;
    // Asked before a pairing link makes this computer a conversation's executor; without
    // it, or with a refusal, the link is not accepted.
    std::function<QCoro::Task<bool>(PareamentoExecutorDoLink)> confirmarPareamento;

    // Once per process: installs the channel's handler and opens the first conversation or
    // pairing link among `argumentos`.
    QCoro::Task<> iniciar(AbrirConversa abrirConversa, AceitarPareamento aceitarPareamento,
                          QStringList argumentos, Desfecho desfechoDaConversa, Desfecho desfechoDoPareamento);
    bool iniciado() const { return _iniciado; }

    // One link, from the launch arguments or the channel. A failure of the handler reaches
    // the caller; later links are handled normally.
    QCoro::Task<> receber(std::optional<QString> link);

private:
    bool _iniciado = false;
    AbrirConversa _abrirConversa;
    AceitarPareamento _aceitarPareamento;
    Desfecho _desfechoDaConversa;
    Desfecho _desfechoDoPareamento;
    FilaSerial _cadeia;
    // What the channel's handler reaches this object through: it outlives the object, which a
    // test's fresh root may drop, and then hands nothing on.
    std::shared_ptr<DeepLinks*> _eu = std::make_shared<DeepLinks*>(this);
};
