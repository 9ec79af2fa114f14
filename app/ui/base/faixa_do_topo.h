#pragma once

// The window's stack of short-lived banners at its top centre, above every screen: the
// app's own notices (with a tone) and arrivals of messages (without one). At most three,
// the newest on top; a banner shown again under the same key replaces the old one and
// counts the repetitions. One list (`FaixasDoTopo`, the window root makes the one its screens
// share) and one stack widget (`PilhaDeFaixas`) placed over the overlay widget the banners
// were shown on.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/base/relogio.h"
#include "ui/base/servicos_da_interface.h"

class AnimacaoNoRelogio;
class QLabel;
class QVBoxLayout;

enum class TomDoAviso { info, sucesso, erro };

struct FaixaDoAviso {
    QString chave;
    QString autor;
    QString onde;
    QString texto;
    QString foto;
    QString autorId;
    // The photo's bytes when `foto` is not an inline "data:image…;base64," address (the
    // message producer fetches it); none keeps the initial.
    std::function<QCoro::Task<std::optional<QByteArray>>()> carregarFoto;
    // A badge drawn at the avatar's lower right corner (made for that avatar).
    std::function<QWidget*(QWidget*)> selo;
    QString icone; // a Material icon name ("check_rounded"); "" for none
    std::optional<QDateTime> quando;
    std::function<void()> aoTocar;
    std::optional<TomDoAviso> tom;
    std::optional<QString> rotuloDaAcao;
    std::function<void()> aoAgir;
    std::optional<qint64> duracaoMs;
    // Shown instead of `texto` (app notices whose content is not plain text).
    std::function<QWidget*()> conteudo;
    int vezes = 1;
    bool jaMostrada = false;
    std::optional<qint64> expiraEm; // clock milliseconds; none until armed, none while held

    // An app notice: no author, place, photo or author id; the key is "app:" + text when none.
    static std::shared_ptr<FaixaDoAviso> doApp(std::function<void()> aoAgir, std::optional<QString> chave,
                                               std::function<QWidget*()> conteudo,
                                               std::optional<qint64> duracaoMs, QString icone,
                                               std::optional<QString> rotuloDaAcao, QString texto,
                                               std::optional<TomDoAviso> tom);
    bool doAppMesmo() const { return tom.has_value(); }
    qint64 duracaoEfetivaMs() const { return duracaoMs.value_or(6'000); }
};

using FaixaPtr = std::shared_ptr<FaixaDoAviso>;

// The process-wide hook that answers the application's overlay (the root window's widget)
// or none; the start-up code sets it.
std::function<QWidget*()>& overlayDoApp();

class AvatarUsuario;
class PilhaDeFaixas;

class FaixasDoTopo : public QObject {
    Q_OBJECT
public:
    FaixasDoTopo() = default;

    static constexpr int kMaximo = 3;

    // Newest first.
    const QList<FaixaPtr>& faixas() const { return _faixas; }
    void mostrar(const FaixaPtr& faixa, QWidget* overlay = nullptr);
    void dispensar(const FaixaPtr& faixa);
    void dispensarAvisosDoApp();

    void _segurar(const FaixaPtr& faixa);
    void _soltar(const FaixaPtr& faixa);
    void garantirEntradaParaTeste(QWidget* overlay);
    void pilhaDesmontadaParaTeste(int geracao);

    int geracao() const { return _geracao; }
    PilhaDeFaixas* entrada() const { return _entrada; }
    QWidget* overlay() const { return _overlay; }

Q_SIGNALS:
    // A new list was published.
    void mudou();

private:
    void _publicar(QList<FaixaPtr> lista);

    QList<FaixaPtr> _faixas;
    QPointer<PilhaDeFaixas> _entrada;
    QPointer<QWidget> _overlay;
    int _geracao = 0;

    void _armar(const FaixaPtr& faixa);
    void _tirarEntrada();
};

class Faixa;

// The overlay entry: a column of banners at the top centre of its overlay.
class PilhaDeFaixas : public QWidget {
    Q_OBJECT
public:
    // Shows the banners of `faixas`, and tells it when it goes.
    PilhaDeFaixas(QWidget* overlay, int geracao, FaixasDoTopo& faixas);
    ~PilhaDeFaixas() override;

    int geracao() const { return _geracao; }
    // The banner widgets, newest first.
    QList<Faixa*> widgets() const;
    // Top edge, width and left edge for an overlay of `largura` wide.
    static QRect geometriaPara(int largura, int alturaDoConteudo);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void _reconstruir();
    void _posicionar();

    int _geracao;
    // The list may go first: a stack or banner deleted later outlives a test's fresh root.
    QPointer<FaixasDoTopo> _faixas;
    QVBoxLayout* _coluna;
    QHash<FaixaDoAviso*, QPointer<Faixa>> _porFaixa;
    QList<QPointer<Faixa>> _ordem;
};

// One banner card; app notices and message banners have their own looks.
class Faixa : public QFrame {
    Q_OBJECT
public:
    // `faixas`: the stack that holds an app notice's expiry while the pointer is over it.
    Faixa(FaixaPtr aviso, std::function<void()> aoDispensar, QWidget* pai = nullptr,
          FaixasDoTopo& faixas = servicos_ui::faixasDoTopo());
    ~Faixa() override;

    const FaixaPtr& aviso() const { return _aviso; }
    // Schedules the expiry again from the banner's deadline (after every published list).
    void programar();
    bool temporizadorAtivo() const { return _fim.ativo(); }
    // The entrance's starting point: 0 for a banner seen for the first time, 1 otherwise.
    double inicioDaEntrada() const { return _inicioDaEntrada; }
    // Where the entrance is now: from the start above to 1, settled in place.
    double progressoDaEntrada() const;

    // Two-digit hour, ":" and two-digit minute of `quando` (now when none), local time.
    static QString horaParaTeste(const std::optional<QDateTime>& quando);

protected:
    void enterEvent(QEnterEvent* evento) override;
    void leaveEvent(QEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void _avisoDoApp();
    void _avisoDeMensagem();
    void _carregarFoto(AvatarUsuario* avatar);
    void _entrar();

    FaixaPtr _aviso;
    std::function<void()> _aoDispensar;
    QPointer<FaixasDoTopo> _faixas;
    relogio::Temporizador _fim;
    AnimacaoNoRelogio* _anim = nullptr;
    double _inicioDaEntrada = 0;
    std::optional<QPointF> _pressionado;
};
