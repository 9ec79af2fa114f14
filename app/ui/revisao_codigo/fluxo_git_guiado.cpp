/*
 * Draws the panel that walks a project through git and pull request steps, and runs those steps as
 * coroutines on the UI thread. The constructor schedules atualizar(), which reads the repository,
 * the gh login and the pull request, stores them together and lets _desenhar() rebuild the panel.
 * A button's step asks its questions through _perguntas, then hands an operation to
 * executarParaTeste(), which marks the panel busy, runs it, keeps its text as the message and
 * reads the state again. The coroutines hold a QPointer to the panel and test it after an await
 * before touching members again, because the panel can be destroyed while they wait.
 */
#include "ui/revisao_codigo/fluxo_git_guiado.h"

#include "core/base/assincrono.h"
#include "core/git/credenciais_git.h"
#include "core/git/git_mensagens.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "core/texto/texto_literal.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/largura.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/revisao_codigo/dialogo_conflitos_git.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The most checks the summary draws as chips; with nine checks, the last three are not shown.
constexpr int kChipsDeCheck = 6;

using OperacaoDoFluxo = std::function<QCoro::Task<ResultadoDoFluxoGit>(const FluxoGit&)>;

// Turns a caught exception into the text shown in the panel. The pointer must not be null, since
// rethrowing a null one is undefined; the callers here pass std::current_exception() from inside a
// catch block. Handlers are tried in order, so the git failure with its own phrase comes before
// the general std::exception.
QString textoDaFalhaDoFluxo(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const FalhaGitParalelo& f) {
        return f.frase();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return idioma::t(u"Não foi possível concluir esta ação. Tente de novo."_s);
    }
}

// A chip of the request summary: an icon and a short text, in a rounded outline.
QToolButton* chipDoFluxo(const QString& icone, const QColor& corDoIcone, const QString& texto) {
    const tema::Cores& c = tema::atual().cores();
    auto* b = new QToolButton;
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A chip that cannot be pressed keeps its colour: green still means passed.
    const QIcon base = recursos::iconeDaInterface(icone, corDoIcone);
    QIcon i;
    // Both modes get the same pixmap, because Qt would otherwise derive a greyed one for Disabled.
    // The second size is double the 14 pixels drawn, so a larger source is there for dense
    // screens.
    for (const QSize& lado : {QSize(14, 14), QSize(28, 28)}) {
        const QPixmap p = base.pixmap(lado);
        i.addPixmap(p, QIcon::Normal);
        i.addPixmap(p, QIcon::Disabled);
    }
    b->setIcon(i);
    b->setIconSize(QSize(14, 14));
    b->setText(texto_literal::textoDeBotao(texto));
    b->setFont(tema::atual().fonte(tema::Papel::legenda));
    b->setAutoRaise(true);
    // The hover background is limited to enabled chips, so a chip that only informs does not look
    // pressable.
    b->setStyleSheet(u"QToolButton { color: %1; border: 1px solid %2; border-radius: 10px; padding: 2px 8px; }"
                     "QToolButton:enabled:hover { background: %3; }"_s.arg(
                         tema::css(c.naSuperficie), tema::css(c.contornoVariante), tema::css(c.hover)));
    return b;
}

} // namespace

FluxoGitGuiado::FluxoGitGuiado(PastaDoProjeto pastaDoProjeto, QString evidencias, QWidget* pai,
                               ServicosDoFluxoGit servicos)
    : QFrame(pai), _servicos(servicos), _pastaDoProjeto(std::move(pastaDoProjeto)),
      _evidencias(std::move(evidencias)) {
    // The name is the selector of the style below. QLabel derives from QFrame, so a plain QFrame
    // rule would also draw the border around the labels inside the panel.
    setObjectName(u"fluxo-git-guiado"_s);
    // The steps put their questions through these three callables and never call the dialogs
    // directly, so changing what is assigned here changes how every step asks.
    _perguntas.pedir = &fluxo_git_guiado::pedir;
    _perguntas.confirmar = &fluxo_git_guiado::confirmar;
    _perguntas.conflitos = &dialogo_conflitos_git::mostrar;
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(u"QFrame#fluxo-git-guiado { border: 1px solid %1; border-radius: %2px; }"_s.arg(
        tema::css(c.cartaoBorda), QString::number(tema::raio::cartao)));
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    _coluna->setSpacing(tema::espaco::p);
    // The panel stays hidden until _desenhar() finds a repository state to show.
    hide();
    // The first read: after the constructor, so the host has placed the panel.
    QPointer<FluxoGitGuiado> eu(this);
    QTimer::singleShot(0, this, [eu] {
        if (eu) assincrono::soltar(eu->atualizar(), u"[fluxo-git] estado: "_s);
    });
}

FluxoGit FluxoGitGuiado::_fluxo(const QString& pasta) const {
    // "Enviar branch" authenticates: the account's hosting token for an https origin, the
    // session's SSH key agent for an SSH one.
    return FluxoGit(HospedagemGit::github, pasta,
                    FluxoGit::executorDoEnvio(ExecutorDeGit(),
                                              CredenciaisGit::daConta(_servicos.credenciais).comoExecutor()));
}

// Asks the host for the project folder once and answers the remembered result afterwards. A
// failed, blank or missing answer is remembered too, as no folder, and is not asked for again. A
// call that arrives while the first request is still waiting gets the current value, which is
// empty until that request ends.
QCoro::Task<std::optional<QString>> FluxoGitGuiado::_obterPasta() {
    // A copy: GCC 12 moves from a member named in co_return, which would empty the folder.
    if (_pastaPronta || _pastaPedida) {
        const std::optional<QString> copia = _pasta;
        co_return copia;
    }
    _pastaPedida = true;
    QPointer<FluxoGitGuiado> eu(this);
    std::optional<QString> pasta;
    try {
        if (_pastaDoProjeto) {
            // The task is kept in a named local and moved into the await, the pattern used in this
            // file for tasks that come from a std::function.
            auto tarefa = _pastaDoProjeto();
            pasta = co_await std::move(tarefa);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[fluxo-git] pasta: "_s + QString::fromUtf8(e.what());
    }
    if (!eu) co_return std::nullopt;
    // A blank path counts as no folder, so callers only need to test whether the optional holds a
    // value.
    if (pasta && pasta->trimmed().isEmpty()) pasta.reset();
    _pasta = pasta;
    _pastaPronta = true;
    co_return pasta;
}

// Only one read runs at a time. A call during a read just raises _lerDeNovo and returns at once,
// and the running loop then makes another pass. Three calls during one read therefore cost one
// extra pass, not three, and the last pass starts after the last request.
QCoro::Task<> FluxoGitGuiado::atualizar() {
    if (_lendo) {
        _lerDeNovo = true;
        co_return;
    }
    QPointer<FluxoGitGuiado> eu(this);
    _lendo = true;
    do {
        // Cleared before the pass starts, so a request made during any await below is still seen
        // by the loop condition.
        _lerDeNovo = false;
        const std::optional<QString> pasta = co_await _obterPasta();
        if (!eu) co_return;
        // Leaves the loop rather than the coroutine, so that _lendo is cleared below; otherwise
        // later calls would only raise the flag and nothing would read again.
        if (!pasta) break;
        const FluxoGit fluxo = _fluxo(*pasta);
        // The pass collects into locals and copies them to the members only after its last await.
        // A redraw caused by something else in the meantime shows the previous state whole, not a
        // mix of old and new.
        std::optional<EstadoGit> estado;
        bool conectado = false;
        EstadoPullRequest pr;
        try {
            // The local part needs git only; gh's answer decides the request's buttons.
            EstadoGit lido = co_await fluxo.estado(false);
            // A folder that is not a repository leaves the state empty, just as a failed read
            // does, and _desenhar() then hides the panel.
            if (lido.repositorio) estado = lido;
        } catch (const std::exception& e) {
            qDebug().noquote() << u"[fluxo-git] estado: "_s + QString::fromUtf8(e.what());
        }
        if (estado) {
            try {
                // Named locals live in the coroutine's frame, so the arguments stay valid for as
                // long as the await lasts.
                const QStringList autenticacao{u"auth"_s, u"status"_s};
                const QString gh = u"gh"_s;
                const ResultadoDoFluxoGit r = co_await fluxo.rodar(gh, autenticacao);
                conectado = r.ok;
            } catch (const std::exception&) {
                conectado = false; // no gh on this computer
            }
            // The pull request is asked for only when gh reported a valid login; otherwise the
            // default value made above stands.
            if (conectado) {
                try {
                    pr = co_await fluxo.pullRequestAtual();
                } catch (const std::exception&) {
                    pr = EstadoPullRequest{};
                }
            }
        }
        if (!eu) co_return;
        _estado = estado;
        _ghConectado = conectado;
        _pr = pr;
        _desenhar();
    } while (_lerDeNovo);
    _lendo = false;
}

// The redraw is required: the buttons, chips and spinner take their busy state when they are
// created, so changing the flag alone would leave them as they were.
void FluxoGitGuiado::_definirOcupado(bool ocupado) {
    _ocupado = ocupado;
    _desenhar();
}

// Rebuilds the whole panel from the stored state, so members such as _mensagem must be set before
// the call. It can run inside the click of one of the widgets it removes, for example when a step
// with a known folder goes straight to busy.
void FluxoGitGuiado::_desenhar() {
    // Taking an item passes its ownership here, and deleting a layout item does not delete its
    // widget. The widget is therefore removed separately, through the shared helper rather than a
    // direct delete.
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    if (!_estado) {
        hide();
        return;
    }
    const tema::Cores& c = tema::atual().cores();
    QPointer<FluxoGitGuiado> eu(this);

    auto* cabeca = new QWidget;
    auto* linhaDaCabeca = new QHBoxLayout(cabeca);
    linhaDaCabeca->setContentsMargins(0, 0, 0, 0);
    linhaDaCabeca->setSpacing(tema::espaco::p);
    linhaDaCabeca->addWidget(componentes::iconeFixo(u"arvore"_s, c.primaria, 18));
    // The branch name can be as long as git allows: one line, cut with an ellipsis, the whole
    // name in the tooltip.
    auto* titulo = new RotuloLimitado(idioma::t(u"Publicar com Git"_s) + u" · "_s + _estado->branch, 1);
    QFont fonteDoTitulo = tema::atual().fonte(tema::Papel::tituloDeLista);
    fonteDoTitulo.setBold(true);
    titulo->setFont(fonteDoTitulo);
    QPalette corDoTitulo = titulo->palette();
    corDoTitulo.setColor(QPalette::WindowText, c.naSuperficie);
    titulo->setPalette(corDoTitulo);
    titulo->setToolTip(componentes::dicaLiteral(_estado->branch));
    titulo->setObjectName(u"titulo-do-fluxo"_s);
    linhaDaCabeca->addWidget(titulo, 1);
    if (_ocupado) {
        auto* girando = componentes::girador(16, 2);
        girando->setObjectName(u"fluxo-ocupado"_s);
        linhaDaCabeca->addWidget(girando);
    }
    auto* reler = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Ler o estado de novo"_s));
    reler->setObjectName(u"reler-fluxo"_s);
    connect(reler, &QToolButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->atualizar(), u"[fluxo-git] estado: "_s);
    });
    linhaDaCabeca->addWidget(reler);
    _coluna->addWidget(cabeca);

    _coluna->addWidget(_resumoDaPr());

    auto* botoes = new QWidget;
    botoes->setObjectName(u"botoes-do-fluxo"_s);
    auto* fluxo = new LayoutDeFluxo(tema::espaco::p, tema::espaco::p, Qt::AlignLeft, botoes);
    fluxo->setContentsMargins(0, 0, 0, 0);
    const bool remoto = _estado->temRemoto;
    const bool gh = _ghConectado;
    // One row per button, in display order. The label is translated when drawn, `cheio` picks the
    // filled look, and `habilitado` depends on what the step needs: a remote, a gh login or just
    // the local repository.
    struct Acao {
        const char16_t* id;
        const char16_t* rotulo;
        bool habilitado;
        QCoro::Task<> (FluxoGitGuiado::*passo)();
        bool cheio;
    };
    // Two rows have no member step: "ver-diff" and "enviar-branch" are told apart by id in the
    // click handler. There, any null step whose id is not "ver-diff" becomes a push, so a new row
    // without a step needs its own branch in that handler.
    const Acao acoes[] = {
        {u"ver-diff", u"Ver diff", true, nullptr, false},
        {u"conflitos", u"Conflitos", true, &FluxoGitGuiado::_abrirConflitos, false},
        {u"atualizar-branch", u"Atualizar branch", remoto, &FluxoGitGuiado::_atualizarBranch, false},
        {u"comentar-pr", u"Comentar na PR", gh, &FluxoGitGuiado::_comentar, false},
        {u"comentar-linha", u"Comentar em uma linha", gh, &FluxoGitGuiado::_comentarLinha, false},
        {u"publicar-evidencias", u"Publicar evidências", gh, &FluxoGitGuiado::_publicarEvidencias, false},
        {u"mesclar-pr", u"Mesclar PR", gh, &FluxoGitGuiado::_mesclar, true},
        {u"criar-branch", u"Criar branch", true, &FluxoGitGuiado::_criarBranch, false},
        {u"commit", u"Commit", true, &FluxoGitGuiado::_commit, false},
        {u"enviar-branch", u"Enviar branch", remoto, nullptr, false},
        {u"abrir-pr", u"Abrir PR", gh, &FluxoGitGuiado::_abrirPr, true},
    };
    for (const Acao& a : acoes) {
        auto* b = componentes::botao(idioma::t(QString::fromUtf16(a.rotulo)), a.cheio ? "preenchido" : nullptr);
        const QString id = QString::fromUtf16(a.id);
        b->setObjectName(id);
        b->setCursor(Qt::PointingHandCursor);
        b->setEnabled(a.habilitado && !_ocupado);
        const auto passo = a.passo;
        connect(b, &QPushButton::clicked, this, [eu, passo, id] {
            // The busy flag is tested again at the click, since the enabled state only reflects
            // the moment the button was drawn.
            if (!eu || eu->_ocupado) return;
            // A QCoro task starts running when it is created, so the step is already under way, up
            // to its first real suspension, before _pressionar() receives it.
            QCoro::Task<> t = passo ? (eu.data()->*passo)()
                              : id == u"ver-diff"
                                  ? eu->executarParaTeste([](const FluxoGit& f) { return f.diff(false); })
                                  : eu->executarParaTeste([](const FluxoGit& f) { return f.push(); });
            assincrono::soltar(eu->_pressionar(std::move(t)), u"[fluxo-git] "_s + id + u": "_s);
        });
        fluxo->addWidget(b);
    }
    _coluna->addWidget(botoes);

    // The last message stays through redraws and re-reads until a step replaces it. It can be
    // selected, so that git's output can be copied.
    if (!_mensagem.isEmpty()) {
        auto* m = componentes::textoSimples(_mensagem, tema::Papel::monoespacado, c.naSuperficie);
        m->setObjectName(u"mensagem-do-fluxo"_s);
        m->setFont(tema::atual().fonte(tema::Papel::monoespacado));
        m->setWordWrap(true);
        m->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        _coluna->addWidget(m);
    }
    show();
}

// Returns a new widget with no parent; adding it to the column gives it to the panel.
QWidget* FluxoGitGuiado::_resumoDaPr() {
    const tema::Cores& c = tema::atual().cores();
    if (!_pr.existe) {
        auto* sem = componentes::textoSimples(idioma::t(u"Sem PR nesta branch"_s), tema::Papel::legenda,
                                              c.naSuperficieVariante);
        sem->setObjectName(u"sem-pr"_s);
        return sem;
    }
    auto* caixa = new QFrame;
    caixa->setObjectName(u"resumo-da-pr"_s);
    caixa->setStyleSheet(u"QFrame#resumo-da-pr { background: %1; border-radius: %2px; }"_s.arg(
        tema::css(c.superficieVariante), QString::number(tema::raio::pequeno)));
    auto* col = new QVBoxLayout(caixa);
    col->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    col->setSpacing(tema::espaco::xs);
    auto* linha = new QHBoxLayout;
    linha->setSpacing(tema::espaco::p);
    auto* titulo = componentes::textoSimples(u"PR #"_s + QString::number(_pr.numero) + u" · "_s + _pr.estadoDaPr,
                                             tema::Papel::corpo, c.naSuperficie, true);
    titulo->setObjectName(u"titulo-da-pr"_s);
    linha->addWidget(titulo);
    const bool aprovada = _pr.ciAprovada();
    auto* ci = chipDoFluxo(aprovada ? u"marcado"_s : u"relogio"_s,
                           aprovada ? QColor(tema::fixas::encontrado) : c.naSuperficieVariante,
                           idioma::t(aprovada ? u"CI aprovado"_s : u"CI pendente"_s));
    ci->setObjectName(u"ci-da-pr"_s);
    // This chip is only a label, so it stays disabled; chipDoFluxo() keeps its colour in that
    // mode.
    ci->setEnabled(false);
    linha->addWidget(ci);
    linha->addStretch();
    col->addLayout(linha);
    if (!_pr.decisaoDaRevisao.isEmpty()) {
        auto* d = componentes::textoSimples(_pr.decisaoDaRevisao, tema::Papel::legenda, c.naSuperficieVariante);
        d->setObjectName(u"decisao-da-pr"_s);
        col->addWidget(d);
    }
    if (!_pr.checks.isEmpty()) {
        auto* chips = new QWidget;
        chips->setObjectName(u"checks-da-pr"_s);
        auto* fluxo = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs, Qt::AlignLeft, chips);
        fluxo->setContentsMargins(0, 0, 0, 0);
        QPointer<FluxoGitGuiado> eu(this);
        for (const CheckPullRequest& check : _pr.checks.mid(0, kChipsDeCheck)) {
            const bool bem = check.terminouBem();
            auto* chip = chipDoFluxo(bem ? u"marcado"_s : u"atualizar"_s,
                                     bem ? QColor(tema::fixas::encontrado) : c.erro, check.nome);
            chip->setObjectName(u"check-da-pr"_s);
            chip->setToolTip(componentes::dicaLiteral(check.situacao));
            // A chip can be pressed only when its check did not end well and has an execution id
            // to run again. With the panel busy none can, and the redraw that ends the busy state
            // restores them.
            chip->setEnabled(!_ocupado && !bem && check.execucaoId().has_value());
            // The check is captured by copy, because the list it is read from is a temporary that
            // ends with this loop.
            connect(chip, &QToolButton::clicked, this, [eu, check] {
                if (eu && !eu->_ocupado)
                    assincrono::soltar(eu->_pressionar(eu->_reexecutar(check)), u"[fluxo-git] check: "_s);
            });
            fluxo->addWidget(chip);
        }
        col->addWidget(chips);
    }
    return caixa;
}

// Waits for a step and counts it as finished whether it succeeded or threw. The exception is
// thrown again so that the caller, which labels the task with the button's id, still receives it.
QCoro::Task<> FluxoGitGuiado::_pressionar(QCoro::Task<> passo) {
    QPointer<FluxoGitGuiado> eu(this);
    try {
        co_await std::move(passo);
    } catch (...) {
        if (eu) ++_pressoesConcluidas;
        throw;
    }
    if (eu) ++_pressoesConcluidas;
}

// The common path of the operations: the buttons use it as well, not just tests. It does nothing
// without a folder or while another operation runs. `operacao` is taken by value so that it lives
// in this coroutine's frame until the operation ends.
QCoro::Task<>
FluxoGitGuiado::executarParaTeste(std::function<QCoro::Task<ResultadoDoFluxoGit>(const FluxoGit&)> operacao) {
    QPointer<FluxoGitGuiado> eu(this);
    const std::optional<QString> pasta = co_await _obterPasta();
    // Busy is tested after the await, since another operation may have started while the folder
    // was being fetched. No suspension lies between this test and the line that sets the flag, so
    // two operations cannot both pass.
    if (!eu || !pasta || _ocupado) co_return;
    _definirOcupado(true);
    const FluxoGit fluxo = _fluxo(*pasta);
    QString texto;
    try {
        auto tarefa = operacao(fluxo);
        const ResultadoDoFluxoGit r = co_await std::move(tarefa);
        // An operation with no output shows its address instead, so a result that carries only a
        // url is still reported.
        texto = git_mensagens::localizarSaidaGit(r.saida.isEmpty() ? r.url : r.saida);
    } catch (...) {
        texto = textoDaFalhaDoFluxo(std::current_exception());
    }
    if (!eu) co_return;
    // The message comes first because clearing the busy flag redraws the panel. The new state is
    // read last, so the outcome is visible before that slower read ends.
    _mensagem = texto;
    _definirOcupado(false);
    co_await atualizar();
}

// Lists the conflicted files while busy, then opens the dialog on them. A failed listing and an
// empty one both end here with a message, which also keeps the dialog's rule that it receives at
// least one file.
QCoro::Task<> FluxoGitGuiado::_abrirConflitos() {
    QPointer<FluxoGitGuiado> eu(this);
    const std::optional<QString> pasta = co_await _obterPasta();
    if (!eu || !pasta || _ocupado) co_return;
    _definirOcupado(true);
    const FluxoGit fluxo = _fluxo(*pasta);
    QStringList arquivos;
    std::optional<QString> falha;
    try {
        arquivos = co_await fluxo.conflitos();
    } catch (...) {
        falha = textoDaFalhaDoFluxo(std::current_exception());
    }
    if (!eu) co_return;
    if (falha || arquivos.isEmpty()) {
        _mensagem = falha ? *falha : idioma::t(u"Nenhum conflito encontrado."_s);
        _definirOcupado(false);
        co_return;
    }
    // The busy state covers only the listing. It ends before the dialog opens, so the panel shows
    // no spinner while the person resolves files.
    _definirOcupado(false);
    std::optional<QString> fim;
    try {
        auto dialogo = _perguntas.conflitos(this, fluxo, arquivos);
        fim = co_await std::move(dialogo);
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[fluxo-git] conflitos: "_s + QString::fromUtf8(e.what());
    }
    if (!eu) co_return;
    // No answer means the dialog was closed early, and the previous message is then kept.
    if (fim && !fim->isEmpty()) _mensagem = git_mensagens::localizarSaidaGit(*fim);
    // Shows the message at once; the read that follows redraws again when git answers. It runs
    // even after an early close, because some files may already have been saved.
    _desenhar();
    co_await atualizar();
}

// `check` is taken by value because a redraw during the question removes the chip whose click
// handler held the original copy.
QCoro::Task<> FluxoGitGuiado::_reexecutar(CheckPullRequest check) {
    QPointer<FluxoGitGuiado> eu(this);
    auto pergunta = _perguntas.confirmar(this, idioma::t(u"Reexecutar check falho?"_s),
                                         idioma::t(u"Somente as etapas que falharam nesta execução serão reiniciadas."_s));
    const bool sim = co_await std::move(pergunta);
    if (!eu || !sim) co_return;
    OperacaoDoFluxo operacao = [check](const FluxoGit& f) { return f.reexecutarCheck(check); };
    co_await executarParaTeste(std::move(operacao));
}

QCoro::Task<> FluxoGitGuiado::_atualizarBranch() {
    QPointer<FluxoGitGuiado> eu(this);
    // "main" is passed as the caption above the field, not as its content: the field opens empty,
    // and the caption only shows an example of what to type.
    auto pedido = _perguntas.pedir(this, idioma::t(u"Atualizar com a branch base"_s), u"main"_s, 1);
    const std::optional<QString> base = co_await std::move(pedido);
    if (!eu || !base) co_return;
    auto pergunta = _perguntas.confirmar(
        this, idioma::t(u"Atualizar com a branch base"_s),
        idioma::t(u"O Lumora fará fetch e rebase sem force. Se houver conflito, ele vai parar para revisão."_s));
    const bool sim = co_await std::move(pergunta);
    if (!eu || !sim) co_return;
    const QString b = *base;
    OperacaoDoFluxo operacao = [b](const FluxoGit& f) { return f.atualizarComBase(b); };
    co_await executarParaTeste(std::move(operacao));
}

QCoro::Task<> FluxoGitGuiado::_comentar() {
    QPointer<FluxoGitGuiado> eu(this);
    auto pedido = _perguntas.pedir(this, idioma::t(u"Comentar na PR"_s), idioma::t(u"Comentário"_s), 4);
    const std::optional<QString> texto = co_await std::move(pedido);
    if (!eu || !texto) co_return;
    const QString t = *texto;
    OperacaoDoFluxo operacao = [t](const FluxoGit& f) { return f.comentarPr(t); };
    co_await executarParaTeste(std::move(operacao));
}

// Asks for file, line and comment in turn; giving up on any of them ends the step with nothing
// sent.
QCoro::Task<> FluxoGitGuiado::_comentarLinha() {
    QPointer<FluxoGitGuiado> eu(this);
    const QString titulo = idioma::t(u"Comentar em uma linha"_s);
    auto pArquivo = _perguntas.pedir(this, titulo, idioma::t(u"Arquivo"_s), 1);
    const std::optional<QString> arquivo = co_await std::move(pArquivo);
    if (!eu || !arquivo) co_return;
    auto pLinha = _perguntas.pedir(this, titulo, idioma::t(u"Linha"_s), 1);
    const std::optional<QString> linha = co_await std::move(pLinha);
    if (!eu || !linha) co_return;
    auto pComentario = _perguntas.pedir(this, titulo, idioma::t(u"Comentário"_s), 4);
    const std::optional<QString> comentario = co_await std::move(pComentario);
    if (!eu || !comentario) co_return;
    bool ok = false;
    // Spaces around the number are accepted, so " 42 " gives 42, while "abc" or an empty answer
    // ends the step without a message. The check comes only after all three questions.
    const qint64 numero = linha->trimmed().toLongLong(&ok);
    if (!ok) co_return;
    const QString a = *arquivo;
    const QString c = *comentario;
    // The operation takes the comment before the line number, unlike the order in which they were
    // asked.
    OperacaoDoFluxo operacao = [a, c, numero](const FluxoGit& f) { return f.comentarLinhaPr(a, c, numero); };
    co_await executarParaTeste(std::move(operacao));
}

QCoro::Task<> FluxoGitGuiado::_publicarEvidencias() {
    QPointer<FluxoGitGuiado> eu(this);
    auto pergunta = _perguntas.confirmar(
        this, idioma::t(u"Publicar evidências na PR"_s),
        idioma::t(u"O resumo de arquivos, verificações e pendências será publicado como comentário na PR atual."_s));
    const bool sim = co_await std::move(pergunta);
    if (!eu || !sim) co_return;
    // The folder is needed here, before executarParaTeste() fetches it again, to shorten the paths
    // in the text.
    const std::optional<QString> pasta = co_await _obterPasta();
    if (!eu || !pasta) co_return;
    // A pull-request comment may be public: no secret from the review goes out, and files
    // are named from the project's root rather than by where it sits on this computer.
    QString relativa = _evidencias;
    // With the folder "/srv/loja", "/srv/loja/src/a.cpp" becomes "src/a.cpp" wherever it occurs.
    // The added slash keeps a neighbour such as "/srv/loja2/b.cpp" unchanged.
    relativa.replace(*pasta + u'/', QString());
    const QString texto = RedatorDeSegredos::redigir(relativa);
    OperacaoDoFluxo operacao = [texto](const FluxoGit& f) { return f.comentarPr(texto); };
    co_await executarParaTeste(std::move(operacao));
}

// Reads the pull request again instead of relying on _pr, which may date from the last refresh,
// and asks for confirmation only if it can be merged now. The read happens outside the busy state;
// executarParaTeste() sets that for the merge itself.
QCoro::Task<> FluxoGitGuiado::_mesclar() {
    QPointer<FluxoGitGuiado> eu(this);
    const std::optional<QString> pasta = co_await _obterPasta();
    if (!eu || !pasta) co_return;
    const FluxoGit fluxo = _fluxo(*pasta);
    EstadoPullRequest pr;
    try {
        pr = co_await fluxo.pullRequestAtual();
    } catch (const std::exception&) {
        // A failed read is not reported by itself; the default value goes through the same
        // conditions below.
        pr = EstadoPullRequest{};
    }
    if (!eu) co_return;
    // All three conditions must hold, and the comparison ignores case: "mergeable" passes, while
    // "CONFLICTING" stops here with the message.
    if (!pr.existe || !pr.ciAprovada() || pr.mesclavel.toUpper() != u"MERGEABLE") {
        _mensagem = idioma::t(u"A PR precisa estar mesclável e com CI aprovado."_s);
        _desenhar();
        co_return;
    }
    auto pergunta = _perguntas.confirmar(
        this, idioma::t(u"Mesclar pull request?"_s),
        idioma::t(u"A PR será mesclada por squash. O Lumora não usará force nem excluirá a branch."_s));
    const bool sim = co_await std::move(pergunta);
    if (!eu || !sim) co_return;
    OperacaoDoFluxo operacao = [](const FluxoGit& f) { return f.mesclarPr(); };
    co_await executarParaTeste(std::move(operacao));
}

QCoro::Task<> FluxoGitGuiado::_criarBranch() {
    QPointer<FluxoGitGuiado> eu(this);
    // As with the base branch, the sample name is a caption over an empty field.
    auto pedido = _perguntas.pedir(this, idioma::t(u"Nova branch"_s), u"feature/minha-alteracao"_s, 1);
    const std::optional<QString> nome = co_await std::move(pedido);
    if (!eu || !nome) co_return;
    const QString n = *nome;
    OperacaoDoFluxo operacao = [n](const FluxoGit& f) { return f.criarBranch(n); };
    co_await executarParaTeste(std::move(operacao));
}

QCoro::Task<> FluxoGitGuiado::_commit() {
    QPointer<FluxoGitGuiado> eu(this);
    auto pedido = _perguntas.pedir(this, idioma::t(u"Criar commit"_s), idioma::t(u"Mensagem do commit"_s), 1);
    const std::optional<QString> mensagem = co_await std::move(pedido);
    if (!eu || !mensagem) co_return;
    const QString m = *mensagem;
    OperacaoDoFluxo operacao = [m](const FluxoGit& f) { return f.commit(m); };
    co_await executarParaTeste(std::move(operacao));
}

QCoro::Task<> FluxoGitGuiado::_abrirPr() {
    QPointer<FluxoGitGuiado> eu(this);
    const QString titulo = idioma::t(u"Abrir pull request"_s);
    auto pTitulo = _perguntas.pedir(this, titulo, idioma::t(u"Título"_s), 1);
    const std::optional<QString> t = co_await std::move(pTitulo);
    if (!eu || !t) co_return;
    auto pCorpo = _perguntas.pedir(this, titulo, idioma::t(u"Descrição"_s), 4);
    const std::optional<QString> corpo = co_await std::move(pCorpo);
    if (!eu || !corpo) co_return;
    // The closure owns its copies of both texts, so it does not depend on this step's locals.
    const QString a = *t;
    const QString b = *corpo;
    OperacaoDoFluxo operacao = [a, b](const FluxoGit& f) { return f.abrirPr(a, b); };
    co_await executarParaTeste(std::move(operacao));
}

// ---- The panel's questions

QCoro::Task<std::optional<QString>> fluxo_git_guiado::pedir(QWidget* contexto, QString titulo, QString rotulo,
                                                            int linhas) {
    // Asks for one text in a panel and answers it, or nothing when the person gives up. An empty
    // field confirmed with "Continuar" answers an empty string, which differs from no answer; the
    // steps above test only for the latter. The builder captures its texts by value, so it does
    // not depend on when it is called.
    std::function<QWidget*(largura::Painel&)> construir = [titulo, rotulo, linhas](largura::Painel& painel) {
        QVBoxLayout* coluna = nullptr;
        QHBoxLayout* botoes = nullptr;
        QWidget* caixa = dialogos_da_conta::corpo(u"pedido-do-fluxo"_s, titulo, &coluna, &botoes);
        coluna->addWidget(componentes::rotulo(rotulo, "legenda"));
        // Guards the handlers below, which may fire after the panel is gone.
        QPointer<largura::Painel> p(&painel);
        QWidget* campo = nullptr;
        std::function<QString()> ler;
        if (linhas <= 1) {
            auto* linha = new QLineEdit;
            dialogos_da_conta::estilizarCampo(linha);
            ler = [linha] { return linha->text(); };
            // Enter in the single-line field does the same as "Continuar". The multi-line field
            // has no such shortcut, since Enter there starts a new line.
            QObject::connect(linha, &QLineEdit::returnPressed, linha, [p, ler] {
                if (p) p->fechar(QVariant(ler()));
            });
            campo = linha;
        } else {
            auto* varias = new QPlainTextEdit;
            // The height follows the font, with 16 pixels added around the text. For 4 lines at a
            // spacing of 18 the field may be 18 × 4 + 16 = 88 to 18 × 6 + 16 = 124 pixels high.
            const int alturaDaLinha = varias->fontMetrics().lineSpacing();
            varias->setMinimumHeight(alturaDaLinha * linhas + 16);
            varias->setMaximumHeight(alturaDaLinha * (linhas + 2) + 16);
            ler = [varias] { return varias->toPlainText(); };
            campo = varias;
        }
        campo->setObjectName(u"campo"_s);
        coluna->addWidget(campo);
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"cancelar"_s);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            // Closes with no value, which is how giving up is told apart from an empty text.
            if (p) p->fechar();
        });
        auto* continuar = componentes::botao(idioma::t(u"Continuar"_s), "preenchido");
        continuar->setObjectName(u"continuar"_s);
        QObject::connect(continuar, &QPushButton::clicked, continuar, [p, ler] {
            if (p) p->fechar(QVariant(ler()));
        });
        botoes->addWidget(cancelar);
        botoes->addWidget(continuar);
        // Focus waits for the next turn of the event loop, because the field is not yet in a shown
        // window while the box is being built. With the field as context, the call is dropped if
        // it is destroyed first.
        QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 480;
    const std::optional<QVariant> r = co_await largura::abrirPainel(contexto, std::move(construir), opcoes);
    if (!r) co_return std::nullopt;
    co_return r->toString();
}

QCoro::Task<bool> fluxo_git_guiado::confirmar(QWidget* contexto, QString titulo, QString texto) {
    auto pergunta = dialogos_da_conta::confirmar(contexto, u"confirmacao-do-fluxo"_s, titulo, texto,
                                                 idioma::t(u"Cancelar"_s), idioma::t(u"Continuar"_s), false);
    co_return co_await std::move(pergunta);
}
