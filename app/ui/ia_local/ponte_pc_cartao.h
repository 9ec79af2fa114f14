#pragma once

// The computer's "Usar no celular" card on the local AI overview: the main switch of the phone
// bridge, the live state of its home-network and internet ways, pairing a phone through a QR
// dialog, the remote-control switch, the devices with access (each revocable) and the teams
// whose shared queues may run here. The card rebuilds itself on every change of the bridge.

#include "ia_local/ponte/ponte_protocolo.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class PonteDoPc;
class QLabel;
class QTimer;
class QVBoxLayout;

namespace ponte_pc_cartao {

// One team the person belongs to, as the card lists it.
struct EquipeDoCartao {
    QString id;
    QString nome;
};

// The last-seen text of a device: "nunca" below 1, then "agora", "há {n} min", "há {n} h",
// "há {n} dias" (the template translated before {n} is filled).
QString quando(qint64 vistoMs, qint64 agoraMs);
// The pairing dialog's countdown: whole minutes (0 to 99), ":", seconds as two digits; never
// below 0:00.
QString tempoRestante(qint64 restanteMs);
// The invitation text as black square modules on white, error correction L, a margin of 10,
// `lado` square; a null image when the text cannot be encoded.
QImage desenharQr(const QString& texto, int lado = 260);

} // namespace ponte_pc_cartao

class CartaoUsarNoCelular : public QFrame {
    Q_OBJECT
public:
    using FonteDasEquipes = std::function<QList<ponte_pc_cartao::EquipeDoCartao>()>;

    // `iaLigada` tells whether local AI is switched on on this computer; `equipes` lists the
    // person's teams (none: the teams section is left out).
    CartaoUsarNoCelular(PonteDoPc& ponte, std::function<bool()> iaLigada, FonteDasEquipes equipes = {},
                        QWidget* pai = nullptr);
    ~CartaoUsarNoCelular() override;

    // A main-switch change is being applied (kept per bridge, so a rebuilt card shows it too).
    bool ocupado() const;
    // The main switch: the flag saved and applied; the busy flag cleared also after a failure,
    // which propagates.
    QCoro::Task<> alternar(bool ligar);
    // A new invitation in the pairing dialog; the pending invitation is discarded when the
    // dialog closes in any way.
    QCoro::Task<> parear();
    // Asks, then revokes the device's access and ends its live sessions.
    QCoro::Task<> pedirRevogacao(QString aparelho);
    // The open pairing dialog, if any.
    QDialog* dialogoDoQr() const { return _dialogo; }
    void reconstruir();

private:
    QWidget* _linhaDoAparelho(const QString& id, const QString& nome, qint64 visto, const QString& via);

    PonteDoPc& _ponte;
    std::function<bool()> _iaLigada;
    FonteDasEquipes _equipes;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _conteudo = nullptr;
    QPointer<QDialog> _dialogo;
};

// The pairing dialog: the invitation's QR code and its remaining validity, refreshed every
// second; it closes by itself once a phone has paired.
class DialogoDoQr : public QDialog {
    Q_OBJECT
public:
    DialogoDoQr(ConviteDaPonte convite, PonteDoPc& ponte, QWidget* pai = nullptr);
    ~DialogoDoQr() override;
    bool vencido() const;
    // One tick of the one-second timer (tests call it directly).
    void tiqueParaTeste();

private:
    void _construir();

    ConviteDaPonte _convite;
    QPointer<PonteDoPc> _ponte;
    QTimer* _relogio = nullptr;
    QWidget* _conteudo = nullptr;
    int _aparelhosAntes = -1;
    bool _novoPareamento = false;
};
