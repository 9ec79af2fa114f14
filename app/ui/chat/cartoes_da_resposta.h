#pragma once

// The cards under an answer: the header line every card shares, the task card of the job a
// turn ran (its stage, proof, criteria, evidences, diary and checkpoint, with undo and
// resume), the edits card with its action rows, change badges and coloured diffs, and the
// tools card of a group of tool calls with the rows of the tools still running. Cards keep
// their open flag in `EstadoDasSanfonas` by key; outside text is always plain text.

#include "core/app_state/servicos.h"
#include "core/checkpoints/checkpoint.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/mensagem/execucao_visual.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class AnimacaoNoRelogio;
class QGraphicsOpacityEffect;
class IconeDeAtividade;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace cartoes_da_resposta {

// "analisando", "planejando", "executando", "verificando", "revisando", "recuperando".
bool etapaDeTrabalho(const QString& etapa);
// "concluida" or "desfeita".
bool etapaFinal(const QString& etapa);
QString rotuloDaPromocao(const QString& estado);
// "criado · path", "removido · path" or "editado · path" from "<letter>\t<path>".
QString rotuloDaMudanca(const QString& entrada);
QString rotuloEstadoDiario(const QString& estado);
// The one-line summary of a task card: the proof's pieces, else the counted actions, else the
// request.
QString resumoDaTarefa(const ExecucaoDaTarefa& execucao, const QList<AcaoDaIa>& acoes);
// The turn checkpoint kept in the record, with each file's error text; none without one.
std::optional<CheckpointDoTurno> checkpointDoRegistro(const ExecucaoDaTarefa& execucao);
// The files an undo of the whole turn would still put back: changed and not yet restored.
int arquivosADesfazer(const CheckpointDoTurno& checkpoint);
// Added and removed lines over the actions' change texts ("+3 -1"); a text without both
// numbers adds nothing.
std::pair<qint64, qint64> totais(const QList<AcaoDaIa>& acoes);
// How long the line counter takes from one count to another, in milliseconds.
qint64 duracaoDaContagem(qint64 de, qint64 ate);

// The yes/no question of a card (title, text, no, yes); replaceable so tests answer it.
using Pergunta = std::function<QCoro::Task<bool>(QWidget* contexto, QString nome, QString titulo,
                                                 QString texto, QString nao, QString sim)>;
Pergunta& perguntar();
// Where a produced page is tried out: inside the application (anchor, file, title) and in a
// browser (anchor, file). Replaceable: the preview destinations decide how they open.
std::function<QCoro::Task<>(QWidget*, QString, QString)>& testarNoLumora();
std::function<QCoro::Task<>(QWidget*, QString)>& testarNoNavegador();

} // namespace cartoes_da_resposta

// The slim clickable header of every card under an answer: an 18 by 18 icon, the title, an
// optional smaller summary, trailing elements and a chevron.
class LinhaDeBloco : public QWidget {
    Q_OBJECT
public:
    LinhaDeBloco(QWidget* icone, const QString& titulo, const QString& resumo, const QColor& corDoTitulo,
                 std::optional<QColor> corDoResumo, const QList<QWidget*>& finais, bool aberto,
                 std::function<void()> aoTocar, QWidget* pai = nullptr);
    QString titulo() const;
    QString resumo() const;
    QColor corDoTitulo() const { return _corDoTitulo; }
    QColor corDoResumo() const { return _corDoResumo; }
    bool aberto() const { return _aberto; }
    void tocar();

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    QLabel* _titulo = nullptr;
    QLabel* _resumo = nullptr;
    QColor _corDoTitulo;
    QColor _corDoResumo;
    bool _aberto;
    std::function<void()> _aoTocar;
};

// One line of a task section: its text and tone, optionally its own icon, colour and hint.
struct LinhaDaSecao {
    QString texto;
    TomDaLinha tom = TomDaLinha::neutro;
    QString icone;
    std::optional<QColor> cor;
    QString dica;
};

// One titled section of an open task card; a collapsible one shows "title · count" and
// remembers its open flag under its key in `sanfonas`.
class SecaoDaTarefa : public QWidget {
    Q_OBJECT
public:
    SecaoDaTarefa(const QString& titulo, QList<LinhaDaSecao> linhas, bool recolhida = false,
                  const QString& identidade = {}, QWidget* pai = nullptr,
                  EstadoDasSanfonas& sanfonas = servicos_ui::sanfonas());
    bool aberta() const { return _aberta; }
    QString cabecalho() const;
    QStringList textos() const;
    const QList<LinhaDaSecao>& linhas() const { return _linhas; }
    void alternar();

private:
    void _desenharLinhas();
    EstadoDasSanfonas& _sanfonas;
    QString _titulo;
    QList<LinhaDaSecao> _linhas;
    bool _recolhivel;
    QString _identidade;
    bool _aberta = true;
    QToolButton* _botao = nullptr;
    QWidget* _corpo = nullptr;
};

struct EntradasDoCartaoDeTarefa {
    ExecucaoDaTarefa execucao;
    QList<AcaoDaIa> acoes;
    QString chave;
    bool transmitindo = false;
    bool souAdmin = false;
    std::function<QCoro::Task<QString>()> aoDesfazerTurno;
    // Starts the resumption; answers "" when it started, else the reason it did not.
    std::function<QCoro::Task<QString>()> aoRetomar;
    std::function<void()> aoCancelarRetomada;
    std::function<void()> aoAbrirTarefas;
    std::function<void(QWidget* contexto)> aoAbrirAreaIsolada;
};

// The task card, identified "cartao-de-tarefa". It and its folded sections remember their
// open flags in `sanfonas`.
class CartaoDeTarefa : public QFrame {
    Q_OBJECT
public:
    explicit CartaoDeTarefa(EntradasDoCartaoDeTarefa entradas, QWidget* pai = nullptr,
                            EstadoDasSanfonas& sanfonas = servicos_ui::sanfonas());
    // New inputs of the same card: the shown stage follows the record (see `_seguir`).
    void definir(EntradasDoCartaoDeTarefa entradas);
    bool aberto() const { return _aberto; }
    void alternar();
    QString etapaVisual() const { return _etapaVisual; }
    LinhaDeBloco* cabecalho() const { return _cabecalho; }
    // The header's icon: "concluida" (green check), "girando", "falha", "pausa", "refazer",
    // "desfazer" or "bloqueada".
    QString iconeDoCabecalho() const { return _icone; }
    QString titulo() const;
    SecaoDaTarefa* secao(const QString& titulo) const;
    // Asks before undoing the turn; on yes runs the undo and shows what it answered.
    QCoro::Task<> confirmarDesfazer();
    QCoro::Task<> confirmarCancelamento();
    // The diary dialog ("Diário da execução").
    void revisarDiario();

private:
    void _seguir(const QString& etapa);
    void _desenhar();
    bool _paradaNoMeio() const;
    QWidget* _corpo();

    EntradasDoCartaoDeTarefa _e;
    EstadoDasSanfonas& _sanfonas;
    bool _aberto = false;
    QString _etapaVisual;
    bool _conclusaoVista = false;
    QString _icone;
    // What the last resumption answered (its refusal's reason), kept across redraws.
    QString _respostaDaRetomada;
    QPointer<QLabel> _rotuloDaRetomada;
    QVBoxLayout* _coluna = nullptr;
    LinhaDeBloco* _cabecalho = nullptr;
    QWidget* _caixa = nullptr;
};

// The change badge: the first "+N" word in green and the first "-N" word in red.
class Diferenca : public QWidget {
    Q_OBJECT
public:
    Diferenca(const QString& texto, bool destacada = false, QWidget* pai = nullptr);
    QString mais() const { return _mais; }
    QString menos() const { return _menos; }
    static QColor verde();
    static QColor vermelho();
    void definir(const QString& texto);

private:
    QString _mais;
    QString _menos;
    bool _destacada;
    QLabel* _rotuloMais = nullptr;
    QLabel* _rotuloMenos = nullptr;
};

// A diff drawn line by line: added lines green, removed red, the rest muted.
class DiffColorido : public QFrame {
    Q_OBJECT
public:
    explicit DiffColorido(const QString& diff, QWidget* pai = nullptr);
    // 1 for an added line, -1 for a removed one, 0 otherwise.
    static int tipoDaLinha(const QString& linha);
    QStringList linhas() const { return _linhas; }

private:
    QStringList _linhas;
};

// One action of an answer: its tool's badge, label, thumbnails, change badge and, opened, its
// detail, diff and output, with the page tests for a produced page.
class LinhaDeAcao : public QWidget {
    Q_OBJECT
public:
    LinhaDeAcao(AcaoDaIa acao, bool aberta, QWidget* pai = nullptr);
    // The owner's wish: a change wins over the person's own toggles.
    void definirAberta(bool aberta);
    bool aberta() const { return _aberta; }
    bool expansivel() const;
    bool podeTestar() const;
    void alternar();
    const AcaoDaIa& acao() const { return _acao; }
    QCoro::Task<> testar(bool noLumora, QWidget* ancora = nullptr);

private:
    void _desenharPainel();
    AcaoDaIa _acao;
    bool _aberta;
    bool _abertaDoDono;
    QToolButton* _chevron = nullptr;
    QWidget* _painel = nullptr;
};

struct EntradasDoCartaoDeEdicoes {
    QList<AcaoDaIa> edicoes;
    QList<AcaoDaIa> acoes;
    std::optional<ExecucaoDaTarefa> execucao;
    QString chave;
    // Opens the review dialog of the turn's changes over the given place; given only when
    // the record has a checkpoint.
    std::function<void(QWidget* contexto)> aoRevisar;
};

// The edits card, identified "cartao-de-edicoes"; its open flag is remembered in `sanfonas`.
class CartaoDeEdicoes : public QFrame {
    Q_OBJECT
public:
    explicit CartaoDeEdicoes(EntradasDoCartaoDeEdicoes entradas, QWidget* pai = nullptr,
                             EstadoDasSanfonas& sanfonas = servicos_ui::sanfonas());
    void definir(EntradasDoCartaoDeEdicoes entradas);
    bool aberto() const { return _aberto; }
    bool revisando() const { return _revisando; }
    void alternar();
    void revisar();
    LinhaDeBloco* cabecalho() const { return _cabecalho; }
    // The rows shown now, in order.
    QList<LinhaDeAcao*> linhasVisiveis() const;
    bool temRevisaoProfissional() const;

private:
    void _desenhar();
    void _refazerLinhas();
    EntradasDoCartaoDeEdicoes _e;
    EstadoDasSanfonas& _sanfonas;
    bool _aberto = false;
    bool _revisando = false;
    bool _mostrarTodos = false;
    QVBoxLayout* _coluna = nullptr;
    LinhaDeBloco* _cabecalho = nullptr;
    QWidget* _corpo = nullptr;
    QVBoxLayout* _linhasDoCorpo = nullptr;
    QList<QPointer<LinhaDeAcao>> _linhas;
    QPushButton* _mais = nullptr;
};

// A tool still running: the spinning badge, the animated count of lines received while a file
// is written, and the label.
class LinhaEmCurso : public QWidget {
    Q_OBJECT
public:
    LinhaEmCurso(QString rotulo, std::optional<Json> escrevendo, QWidget* pai = nullptr);
    ~LinhaEmCurso() override;
    void definir(QString rotulo, std::optional<Json> escrevendo);
    qint64 alvo() const;
    qint64 mostrado() const { return _mostrado; }
    void animarAte(qint64 alvo);
    // The length of the running count animation (0 when none runs).
    qint64 duracaoDaAnimacao() const { return _duracao; }
    bool animando() const;

private:
    void _mostrar();
    QString _rotulo;
    std::optional<Json> _escrevendo;
    qint64 _mostrado = 0;
    qint64 _de = 0;
    qint64 _para = 0;
    qint64 _duracao = 0;
    AnimacaoNoRelogio* _contador = nullptr;
    // Each new count fades in while sliding up into place.
    AnimacaoNoRelogio* _entrada = nullptr;
    QGraphicsOpacityEffect* _opacidade = nullptr;
    QString _textoDoContador;
    QWidget* _caixaDoContador = nullptr;
    class Diferenca* _badge = nullptr;
    QLabel* _texto = nullptr;
};

// The tools card of one group of tool calls, identified "cartao-de-ferramentas". Its open
// flag is remembered in `sanfonas`; unremembered, it follows the preferences of `store`.
class CartaoDeFerramentas : public QFrame {
    Q_OBJECT
public:
    CartaoDeFerramentas(QList<AcaoDaIa> acoes, QStringList emCurso, std::optional<Json> escrevendo,
                        std::optional<QString> chave, QWidget* pai = nullptr,
                        EstadoDasSanfonas& sanfonas = servicos_ui::sanfonas(),
                        const Store& store = servicos::store());
    void definir(QList<AcaoDaIa> acoes, QStringList emCurso, std::optional<Json> escrevendo,
                 std::optional<QString> chave);
    bool aberto() const { return _aberto; }
    void alternar();
    LinhaDeBloco* cabecalho() const { return _cabecalho; }
    IconeDeAtividade* icone() const { return _icone; }
    QList<LinhaEmCurso*> linhasEmCurso() const;
    // The opposite of "recolher_ferramentas_concluidas" (true when unset); false when the
    // preferences cannot be read.
    static bool abertoPorPadrao(const Store& store = servicos::store());

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void _desenhar();
    EstadoDasSanfonas& _sanfonas;
    const Store& _store;
    QList<AcaoDaIa> _acoes;
    QStringList _emCurso;
    std::optional<Json> _escrevendo;
    std::optional<QString> _chave;
    bool _aberto = false;
    bool _chaveLida = false;
    QVBoxLayout* _coluna = nullptr;
    LinhaDeBloco* _cabecalho = nullptr;
    IconeDeAtividade* _icone = nullptr;
    QWidget* _corpo = nullptr;
    QVBoxLayout* _linhasDoCorpo = nullptr;
    QList<QPointer<LinhaDeAcao>> _linhasDeAcao;
    QList<QPointer<LinhaEmCurso>> _linhasEmCurso;
    QString _assinaturaDasAcoes;
};
