#pragma once

// The card of a video the house service generates for an answer. It follows the job from
// the queue to the finished file: an animated being-created frame with the phase, the
// progress and a clock; a stopped frame (error, cancelled, expired) with a retry when the
// job allows one; and, once the video is downloaded into the local library, the player
// with buttons to save and share a copy. It asks the server every 3 seconds and writes
// every meaningful change back into the stored message. A card that goes abandons its poll
// and its download (a new card of the same job asks again); a cancel or retry a person
// asked for still runs to its end.

#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CancelamentoDaResposta;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;
class ReprodutorDoVideo;
namespace relogio {
class Temporizador;
}

// The dots and the sliding film strip behind the being-created frame, for animation value
// `t` (0 to 1) in `cor`.
class PintorDoVideoSendoCriado : public QWidget {
    Q_OBJECT
public:
    explicit PintorDoVideoSendoCriado(QWidget* pai = nullptr);
    // Repaints only when `t` or the colour changed.
    void definir(double t, const QColor& cor);
    double t() const { return _t; }
    static void pintar(QPainter& p, const QSizeF& tamanho, double t, const QColor& cor);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    double _t = 0;
    QColor _cor;
};

// The 6-pixel progress bar of the panel: determinate (animated to a new value over 900 ms)
// or indeterminate.
class BarraDoVideo : public QWidget {
    Q_OBJECT
public:
    explicit BarraDoVideo(QWidget* pai = nullptr);
    void determinada(double alvo);
    void indeterminada();
    bool ehDeterminada() const { return _determinada; }
    double alvo() const { return _alvo; }
    void definirFase(double v);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    bool _determinada = false;
    double _alvo = 0;
    double _mostrado = 0;
    double _fase = 0;
    QVariantAnimation* _animacao = nullptr;
};

class CartaoDoVideo : public QWidget {
    Q_OBJECT
public:
    // Stores the card's part in its message: (message, part, cover path, the downloaded
    // copy's document part).
    using Gravar = std::function<QCoro::Task<>(Message, ContentPart, std::optional<QString>,
                                               std::optional<ContentPart>)>;
    // What the card learns of its job (the file, the cover) goes to `gravar`. Its waiting
    // figure stays still when `movimento` asks for less motion.
    CartaoDoVideo(Message mensagem, ContentPart parte, Gravar gravar, QWidget* pai = nullptr,
                  const MovimentoReduzido& movimento = servicos::movimentoReduzido());
    ~CartaoDoVideo() override;

    // As wide as the job's format allows (380, 300 or 230), as tall as that width needs.
    QSize sizeHint() const override;

    QString idDoTrabalho() const { return _id; }
    const Json& info() const { return _info; }
    const std::optional<QString>& arquivo() const { return _arquivo; }
    bool baixando() const { return _baixando; }
    bool consultando() const { return _consultando; }
    bool consultaAtiva() const;
    const QString& mensagemDeErro() const { return _mensagemDeErro; }

    // One status poll (also run every 3 s while the job is not over).
    QCoro::Task<> consultar();
    // Downloads the finished video (one at a time).
    QCoro::Task<> baixar();
    QCoro::Task<> cancelar();
    QCoro::Task<> repetir();

    // The clock of the panel: minutes and two-digit seconds since "criado" (seconds since
    // the epoch) when it is a number, else since `abertoEmMs`; 0:00 to 5999:59.
    static QString textoDoRelogio(const Json& info, qint64 abertoEmMs, qint64 agoraMs);
    // "5 s · 480p · 2:05": "duracao" rounded (5 when absent), "resolucao" ("480p") and the clock.
    static QString textoDosDetalhes(const Json& info, const QString& relogio);

Q_SIGNALS:
    // The card's state changed and it was drawn again.
    void mudou();

private:
    enum class Vista { nenhuma, sendoCriado, parado, reprodutor };
    enum class Operacao { cancelar, repetir };

    std::optional<QString> _arquivoLocal() const;
    QCoro::Task<> _acao(Operacao operacao);
    void _gravar(std::optional<ContentPart> copia);
    void _reiniciarConsulta();
    void _pararConsulta();
    void _montar();
    QWidget* _quadroSendoCriado();
    QWidget* _painel();
    QWidget* _quadroParado();
    QWidget* _barraDoPronto();
    void _aoAnimar(double v);
    void _atualizarRelogio();

    Message _mensagem;
    Gravar _gravarParte;
    ContentPart _parte;
    QString _id;
    Json _info;
    std::optional<QString> _arquivo;
    std::unique_ptr<relogio::Temporizador> _timer;
    std::unique_ptr<relogio::Temporizador> _tiqueDoRelogio;
    // Cancelled when the card goes: the poll's and the download's requests end with it.
    std::shared_ptr<CancelamentoDaResposta> _leituras;
    bool _baixando = false;
    bool _consultando = false;
    QString _mensagemDeErro;
    qint64 _abertoEmMs = 0;
    QVariantAnimation* _c = nullptr;
    double _v = 0.25;

    QVBoxLayout* _coluna = nullptr;
    Vista _vista = Vista::nenhuma;
    QPointer<QWidget> _widgetDaVista;
    QPointer<QWidget> _rodape;
    QPointer<PintorDoVideoSendoCriado> _pintor;
    QPointer<QWidget> _fundoSendoCriado;
    QPointer<BarraDoVideo> _barra;
    QPointer<QLabel> _detalhes;
};
