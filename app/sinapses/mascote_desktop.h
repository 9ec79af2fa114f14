#pragma once

// The desktop mascot: the chosen companion in a small window of its own process, started
// with "--lumora-mascote=<state file>" while its presence is the desktop and the app is not
// in front. The two processes share only small JSON files beside the state file, each
// replaced whole: the state and ".pulso" (the parent's heartbeat, every 500 ms) from the
// parent; ".posicao" and ".pedido" (open, hide, close, open an alert) from the child. The
// child ends itself with code 0 once the heartbeat is older than 4 s or unreadable.

#include "core/base/json.h"
#include "sinapses/alertas.h"
#include "sinapses/anfitriao_do_mascote.h"
#include "sinapses/em_curso.h"
#include "sinapses/presenca.h"
#include "sinapses/vigia_do_humor.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace nucleo {
class Processo;
}
namespace relogio {
class Temporizador;
}

// The side files of one state file, used by both processes.
class ArquivosDoMascote {
public:
    explicit ArquivosDoMascote(QString caminho);

    // Every side file is this small; more reads as unreadable.
    static constexpr qint64 kTeto = 64 * 1024;
    // The heartbeat counts within this age.
    static constexpr qint64 kIdadeDoPulsoMs = 4000;

    const QString& caminho() const { return _caminho; }
    QString posicao() const { return _caminho + QStringLiteral(".posicao"); }
    QString pedido() const { return _caminho + QStringLiteral(".pedido"); }
    QString pulso() const { return _caminho + QStringLiteral(".pulso"); }

    // The file's JSON object; none when it is missing, not a regular file, too large, not
    // JSON or not an object.
    static std::optional<Json> ler(const QString& caminho);
    std::optional<Json> ler() const { return ler(_caminho); }
    // Writes the state with the position file's object, when there is one, as "posicao".
    QCoro::Task<> gravar(Json estado);
    QCoro::Task<> pedir(QString pedido);
    QCoro::Task<> bater();

    struct Acoes {
        std::function<void()> abrir;
        std::function<void(QString alertaId)> abrirAlerta;
        std::function<void()> esconder;
        std::function<void()> fechar;
    };
    // Dispatches the request file once: only a "quando" newer than the last one handled
    // counts; "alerta:" takes exactly 64 lower-case hex digits.
    void atender(const Acoes& acoes);
    // The heartbeat is a number of milliseconds at most 4 s in the past (one in the future
    // counts as dead).
    bool maeViva() const;
    // Writes the state again when the position file changed since the last write.
    QCoro::Task<> sincronizarPosicao(Json estado);

private:
    QString _caminho;
    qint64 _ultimoPedido = 0;
    QString _posicaoCopiada;
};

// The child's watch of its parent: once the heartbeat is found dead, `aoMorrer` runs once.
class VigiaDaMae {
public:
    VigiaDaMae(std::shared_ptr<ArquivosDoMascote> arquivos, std::function<void()> aoMorrer);
    bool conferir();

private:
    std::shared_ptr<ArquivosDoMascote> _arquivos;
    std::function<void()> _aoMorrer;
    bool _morta = false;
};

// The child's root view: the mascot for the state's look and mood, its name below, and the
// alert balloon while "alerta" is set. Polls the state and the heartbeat every 400 ms.
class QAction;
class QMenu;

class JanelaDoMascote : public QWidget {
    Q_OBJECT
public:
    JanelaDoMascote(std::shared_ptr<ArquivosDoMascote> arquivos, Json estado, std::function<void()> aoMorrer,
                    QWidget* pai = nullptr);
    ~JanelaDoMascote() override;

    const Json& estado() const { return _estado; }
    QPointF olhar() const { return _olhar; }
    // Where the figure, the name and the balloon are, in window coordinates.
    QRect retanguloDoCorpo() const;
    QRect retanguloDoNome() const;
    QRect retanguloDoBalao() const;
    bool comAlerta() const;
    // The clickable rectangles: the figure, the name and the visible balloon; the whole
    // window while its menu is open (the menu takes the clicks around it).
    QList<QRect> regiaoDeEntrada() const;
    // {"rects": [{"x", "y", "width", "height"}…]}, what the host is told.
    Json regiaoEmJson() const;
    // Tells the host the region once for all the changes of this turn of the event loop,
    // and only when it differs from the one it was last told.
    void pedirRegiao();
    void marcarRegiaoEnviada(const Json& regiao);
    // Hands the region to the host (the channel's "regiaoEntrada"); none sends nothing.
    std::function<void(Json)> enviarRegiao;
    // Runs the right-click menu at the position and answers the chosen action; tests
    // replace it.
    std::function<QAction*(QMenu&, QPoint)> executarMenu;
    // One poll (the timer's), for tests that drive it.
    void _tick();

    // Where the pointer is on the screen; tests replace it.
    std::function<std::optional<QPointF>()> cursor;

Q_SIGNALS:
    void regiaoMudou();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;
    void moveEvent(QMoveEvent* evento) override;

private:
    bool _reduzir() const;
    void _pedir(const QString& pedido);
    void _guardarPosicao();

    std::shared_ptr<ArquivosDoMascote> _arquivos;
    Json _estado;
    VigiaDaMae _mae;
    std::unique_ptr<relogio::Temporizador> _relogio;
    std::unique_ptr<relogio::Temporizador> _aposMover;
    std::unique_ptr<relogio::Temporizador> _fimDoCarinho;
    bool _ocupado = false;
    bool _menuAberto = false;
    bool _regiaoPedida = false;
    QString _regiaoEnviada;
    QPointF _olhar;
    OlharGlobalDaSinapse _olharGlobal;
    bool _seguir = true;
    std::optional<HumorDaSinapse> _carinho;
    int _carinhos = 0;
    std::optional<QPoint> _arrasto;
    bool _arrastou = false;
};

namespace mascote_desktop {

// The trimmed rest of the first argument starting with "--lumora-mascote=", or none when
// there is none or it is empty.
std::optional<QString> caminhoDoMascote(const QStringList& argumentos);

// Where the window goes: the position's "x"/"y", else 12 points from the right and bottom of
// the visible area, clamped into it (a visible area narrower than the window puts it at the
// left edge).
QPoint posicaoInicial(const std::optional<Json>& posicao, QRect visivel);

// The child's entry: sizes `janela` (the host's panel) 168 × 280, places it, shows the mascot
// view for the state file at `caminho` (an unreadable one is an empty state) and has the host
// make it transparent, show it without focus and take the pointer on the mascot only. Each
// step is logged in "<caminho>.log". Throws when the host refuses.
QCoro::Task<QWidget*> iniciarJanelaDoMascote(QString caminho, QWidget* janela,
                                             std::function<void()> aoMorrer);

} // namespace mascote_desktop

// When a child that left without being asked (a crash, a kill, or its own exit after a stalled
// or jumped heartbeat) is started again: the n-th exit in a row of a child that lived less than
// a minute waits 1 s, 2 s, 4 s, 8 s, 16 s; the sixth gives up until the next explicit start. A
// child that lived a minute or more counts as healthy: its exit starts the count again.
class ReinicioDoMascote {
public:
    static constexpr qint64 kPrimeiroMs = 1000;
    static constexpr qint64 kSaudavelMs = 60'000;
    static constexpr int kTentativas = 5;

    // The wait before the next start after a child that ran `vivoMs`, none to give up.
    std::optional<qint64> aoSair(qint64 vivoMs);
    void zerar() { _seguidas = 0; }
    int seguidas() const { return _seguidas; }

private:
    int _seguidas = 0;
};

// The parent's controller: starts and stops the child and keeps its state file current.
// While the desktop is wanted (the last `ligar` was true), a child that leaves by itself is
// started again after the wait `ReinicioDoMascote` gives; a stop never restarts it.
class MascoteDesktop {
public:
    explicit MascoteDesktop(AnfitriaoDoMascote& anfitriao);
    ~MascoteDesktop();
    MascoteDesktop(const MascoteDesktop&) = delete;
    MascoteDesktop& operator=(const MascoteDesktop&) = delete;

    // True: starts the child when none runs (false before any `atualizar`); false: stops it.
    // Runs after every start, stop and write queued before it.
    QCoro::Task<bool> ligar(bool ligado);
    // The state for this mood and companion becomes the last state; written while a child runs.
    QCoro::Task<> atualizar(HumorDaSinapse humor, Zerudad sinapse, bool reduzirMovimento, bool seguirMouse,
                            std::optional<AlertaDaSinapse> alerta = std::nullopt);
    // The state `atualizar` builds (the alert, the name, the look, the mood, the person's
    // follow-the-mouse choice `seguirMouse`, reduced motion, the language).
    // `alerta` is the one its balloon shows, none when balloons are off; a paused companion
    // shows none.
    static Json estadoPara(HumorDaSinapse humor, const Zerudad& sinapse, bool reduzirMovimento,
                           bool seguirMouse, const std::optional<AlertaDaSinapse>& alerta = std::nullopt);

    bool ligado() const;
    // A start after an unasked exit is waiting for its back-off.
    bool reinicioPendente() const;
    // Unasked exits in a row so far (0 after a start the person's state asked for).
    int saidasSeguidas() const { return _reinicio.seguidas(); }
    const std::optional<Json>& ultimoEstado() const { return _ultimo; }
    nucleo::Processo* filho() const;
    std::shared_ptr<ArquivosDoMascote> arquivos() const { return _arquivos; }
    // One heartbeat tick (the timer's), for tests that drive it.
    QCoro::Task<> _bater();
    // Stops at once, for a controller let go while its steps may still be on their way: no
    // heartbeat, no start waiting for its back-off, none after a later exit, and a running
    // child ended now instead of after its grace period.
    void pararJa();

private:
    QCoro::Task<bool> _ligar(bool ligado);
    QCoro::Task<> _iniciar();
    QCoro::Task<> _desligar();
    // Runs `passo` after everything queued before it.
    QCoro::Task<> _naFila(std::function<QCoro::Task<>()> passo);
    void _saiuSozinho(qint64 vivoMs);
    QCoro::Task<> _reiniciar();

    AnfitriaoDoMascote& _anfitriao;
    std::unique_ptr<QObject> _dono;
    QPointer<nucleo::Processo> _filho;
    QPointer<nucleo::Processo> _parando;
    std::shared_ptr<ArquivosDoMascote> _arquivos;
    std::unique_ptr<relogio::Temporizador> _pulso;
    em_curso::Cadeia _cadeia;
    bool _batendo = false;
    std::optional<Json> _ultimo;
    bool _desejado = false;
    ReinicioDoMascote _reinicio;
    std::unique_ptr<relogio::Temporizador> _esperaDoReinicio;
};
