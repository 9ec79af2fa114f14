/*
 * Shows one Terminal as a widget: a bar of buttons, a strip with the counts of problems and tests,
 * a notice, and the emulator's screen. Output starts two timers, one that re-reads the screen and
 * one that analyses the last lines, while changes of the terminal, the permissions or the projects
 * go through `_reconstruir`, which redraws the bar and the notice. A click on a file reference in
 * the screen and a choice in the problems list both end in `abrirNaLinha`. The view's own
 * coroutines keep a QPointer to it and test it after waiting, since the view may be closed
 * meanwhile.
 */
#include "ui/terminal_view/terminal_view.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/lsp/observacao_ide.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/terminal/emulador.h"
#include "core/terminal/problemas_na_saida.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tamanho_estavel.h"
#include "ui/base/tema.h"
#include "ui/permissoes/permissoes_page.h"
#include "ui/terminal_view/formulario_ssh.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace terminal_view {

namespace {

// The button has no text, so the tip doubles as its accessible name.
QPushButton* botaoDaBarra(const QString& nome, const QString& icone, const QString& dica) {
    auto* b = new QPushButton;
    b->setObjectName(nome);
    b->setFlat(true);
    b->setToolTip(dica);
    b->setAccessibleName(dica);
    b->setIcon(recursos::iconeDaInterface(icone, tema::atual().cores().naSuperficieVariante));
    b->setIconSize(QSize(18, 18));
    b->setFixedSize(30, 30);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// One row of the destination chooser.
QPushButton* linhaDoDestino(const QString& nome, const QString& icone, const QString& titulo,
                            const QString& subtitulo, bool selecionada) {
    const tema::Cores& c = tema::atual().cores();
    auto* b = new QPushButton;
    b->setObjectName(nome);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(u"QPushButton { border: none; border-radius: 8px; text-align: left; background: %1; }"
                     u"QPushButton:hover { background: %2; }"_s.arg(tema::css(selecionada ? c.foco : QColor(Qt::transparent)),
                                                                     tema::css(c.hover)));
    auto* linha = new QHBoxLayout(b);
    linha->setContentsMargins(12, 8, 12, 8);
    linha->setSpacing(12);
    linha->addWidget(componentes::iconeFixo(icone, selecionada ? c.primaria : c.naSuperficieVariante, 20));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(1);
    // Colours in the labels' own style sheets: the button's sheet would override a palette.
    textos->addWidget(componentes::textoSimples(titulo, tema::tamanhoDe(tema::Papel::tituloDeLista), c.naSuperficie));
    // The server's name comes from outside: plain text.
    auto* sub = componentes::textoSimples(subtitulo, tema::tamanhoDe(tema::Papel::subtituloDeLista),
                                          c.naSuperficieVariante);
    sub->setObjectName(u"subtitulo"_s);
    textos->addWidget(sub);
    linha->addLayout(textos, 1);
    // QPushButton measures its own text and icon, both empty here, and not the layout placed on
    // it; without a minimum height the two lines of text could be squeezed.
    b->setMinimumHeight(52);
    return b;
}

// A one-line label that keeps its whole text and draws it cut with an ellipsis to its width.
class LinhaCortada : public QLabel {
public:
    using QLabel::QLabel;
    // The text's width sets no floor for the layout: a text 700 px wide asks for 480 and can be
    // shrunk to 40.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {std::min(QLabel::sizeHint().width(), 480), QLabel::sizeHint().height()}; }

protected:
    // The cut is worked out at each paint for the width of that moment, so a resize needs no
    // handling and `text()` stays whole.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        const QRect r = contentsRect();
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

// The placement buttons' icons: the side panel's, and the same turned so that its bar lies
// along the bottom for the dock.
QIcon iconeDoLugar(bool embaixo, const QColor& cor) {
    const QIcon lateral = recursos::iconeDaInterface(u"lateral"_s, cor);
    if (!embaixo) return lateral;
    QIcon girado;
    // 18 is the size the bar's buttons draw their icons at; 36 gives QIcon a sharper source on a
    // screen of twice the scale.
    for (const int lado : {18, 36}) {
        QTransform giro;
        // A negative angle turns counter-clockwise in Qt's coordinates, which brings the left edge
        // to the bottom.
        giro.rotate(-90);
        girado.addPixmap(lateral.pixmap(lado, lado).transformed(giro, Qt::SmoothTransformation));
    }
    return girado;
}

// The green of an open terminal and of a test run without failures.
QColor verde() {
    return tema::atual().escuro() ? QColor(0x5c, 0xc9, 0x85) : QColor(0x2e, 0x9d, 0x5b);
}

// Backslashes become slashes first, so both kinds of path split alike: `C:\src\a.cpp` gives
// `a.cpp` and `/src/lib/` gives `lib`. A path without parts, such as `/` or an empty one, comes
// back as it is.
QString ultimoComponente(const QString& caminho) {
    const QStringList partes = QString(caminho).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    return partes.isEmpty() ? caminho : partes.last();
}

} // namespace

// One function for the whole process, handed out by reference so that a caller can assign to it.
// It is empty until then, which `TelaDoTerminal::teclaDaPagina` tests before calling it.
std::function<bool(QObject* foco, QKeyEvent* evento)>& atalhosDaPagina() {
    static std::function<bool(QObject*, QKeyEvent*)> atalhos;
    return atalhos;
}

// The summary is set only when a count is above zero. Two skipped tests alone give a summary;
// counts of 0, 0 and 0 give none, and the strip then hides its tests label instead of showing
// zeros.
LeituraDaSaida lerSaidaDoTerminal(const QString& texto) {
    LeituraDaSaida r;
    r.problemas = ProblemMatcherLumora::analisar(texto);
    const ResumoTestes resumo = LeitorResultadoTestes::analisar(texto, std::nullopt);
    if (resumo.passaram > 0 || resumo.falharam > 0 || resumo.pulados > 0) r.resumo = resumo;
    return r;
}

BarraDaSaidaDoTerminal::BarraDaSaidaDoTerminal(QWidget* pai) : QWidget(pai) {
    setObjectName(u"barra-da-saida"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(8, 2, 10, 2);
    linha->setSpacing(10);
    _problemas = new QPushButton;
    _problemas->setObjectName(u"problemas"_s);
    _problemas->setFlat(true);
    _problemas->setCursor(Qt::PointingHandCursor);
    _problemas->setIconSize(QSize(16, 16));
    connect(_problemas, &QPushButton::clicked, this, &BarraDaSaidaDoTerminal::problemasPedidos);
    linha->addWidget(_problemas);
    // The counts are the program's own words and digits.
    _testes = new LinhaCortada;
    _testes->setTextFormat(Qt::PlainText);
    _testes->setObjectName(u"testes"_s);
    // With the Ignored policy the label takes whatever width the problems button leaves, and
    // LinhaCortada cuts the text to it.
    _testes->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    linha->addWidget(_testes, 1);
    hide();
}

// Replaces all that the strip shows. The colours are read from the theme on each call, so a new
// analysis also brings them up to date. Without problems the button keeps its old text, but is
// hidden.
void BarraDaSaidaDoTerminal::definir(const QList<ProblemaCodigo>& problemas, const std::optional<ResumoTestes>& resumo) {
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(u"#barra-da-saida { background: %1; border-bottom: 1px solid %2; }"_s.arg(
        tema::css(c.containerMaisAlto), tema::css(c.divisor)));
    const bool haErro = std::any_of(problemas.begin(), problemas.end(), [](const ProblemaCodigo& p) {
        return p.severidade == ProblemaCodigo::Severidade::erro;
    });
    // Empty without problems, `erro` as soon as one problem is an error, `aviso` for the rest,
    // which includes a list holding only informative ones.
    _tom = problemas.isEmpty() ? QString() : haErro ? u"erro"_s : u"aviso"_s;
    if (!problemas.isEmpty()) {
        const QColor cor = haErro ? c.erro : c.naSuperficieVariante;
        _problemas->setText(QString::number(problemas.size()) + u' ' + idioma::t(u"Problemas"_s));
        _problemas->setIcon(recursos::iconeDaInterface(haErro ? u"erro"_s : u"aviso"_s, cor));
        _problemas->setStyleSheet(u"QPushButton { color: %1; border: none; border-radius: 6px; padding: 3px 8px; "
                                  u"font-size: 12px; font-weight: 600; text-align: left; }"
                                  u"QPushButton:hover { background: %2; }"_s.arg(tema::css(cor), tema::css(c.hover)));
    }
    _problemas->setVisible(!problemas.isEmpty());
    _textoDosTestes.clear();
    if (resumo) {
        // Zero failures and zero skipped tests are left out, while the passed count is written
        // even at zero. With 12 passed, 1 failed and 0 skipped the Portuguese text is "Testes: 12
        // passaram · 1 falharam", in the error colour.
        _textoDosTestes = idioma::t(u"Testes"_s) + u": "_s + QString::number(resumo->passaram) + u' ' +
                          idioma::t(u"passaram"_s);
        if (resumo->falharam >= 1)
            _textoDosTestes += u" · "_s + QString::number(resumo->falharam) + u' ' + idioma::t(u"falharam"_s);
        if (resumo->pulados >= 1)
            _textoDosTestes += u" · "_s + QString::number(resumo->pulados) + u' ' + idioma::t(u"ignorados"_s);
        _testes->setStyleSheet(componentes::estiloDeTextoSimples(12, resumo->falharam >= 1 ? c.erro : verde()));
        _testes->setToolTip(_textoDosTestes);
    }
    _testes->setText(_textoDosTestes);
    _testes->setVisible(resumo.has_value());
    setVisible(!problemas.isEmpty() || resumo);
    setFixedHeight(isVisible() ? 30 : 0);
}

// Gives the first terminal of the list, in the list's order, that is not `este` and has a live SSH
// connection. `este` is told apart by pointer, and null entries are skipped.
std::optional<Servidor> servidorConectadoEmOutro(const std::shared_ptr<Terminal>& este,
                                                 const QList<std::shared_ptr<Terminal>>& terminais) {
    for (const std::shared_ptr<Terminal>& t : terminais)
        if (t && t != este && t->emSsh() && t->conectado())
            return Servidor{t->host, t->usuario, t->porta, t->chave, t->apelido};
    return std::nullopt;
}

// Asks where the terminal should run and carries the choice out. `terminal` is held by value, so
// it lives through the waits; the widget is held by a QPointer, as it may close while the chooser
// is open. `sessao` is a reference used after the choice, so it has to live until the coroutine
// ends.
QCoro::Task<> escolherDestino(QWidget* contexto, std::shared_ptr<Terminal> terminal, SessaoDaConta& sessao,
                              const Terminais& terminais) {
    QPointer<QWidget> ctx(contexto);
    if (!ctx || !terminal) co_return;
    // These three describe the moment the chooser opens. `emSsh()` is asked again after the
    // choice, because the terminal may have changed while the chooser was open.
    const bool ssh = terminal->emSsh();
    const bool vivo = terminal->conectado();
    const QString titulo = terminal->titulo();
    // Not connected itself: a server connected elsewhere (in Connections) is the one offered.
    const std::optional<Servidor> deOutro =
        vivo ? std::nullopt : servidorConectadoEmOutro(terminal, terminais.todos());
    // The terminal's own connection wins over one found elsewhere, which is written as user@host.
    const QString subtitulo =
        vivo      ? idioma::t(u"Conectado em"_s) + u' ' + titulo
        : deOutro ? idioma::t(u"Conectado em"_s) + u' ' + deOutro->usuario + u'@' + deOutro->host
                  : idioma::t(u"Nenhum servidor conectado"_s);
    std::function<QWidget*(largura::Dropdown&)> construir = [ssh, subtitulo](largura::Dropdown& d) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"escolher-destino"_s);
        caixa->setStyleSheet(u"#escolher-destino { background: %1; }"_s.arg(tema::css(tema::atual().cores().superficie)));
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(6, 6, 6, 6);
        coluna->setSpacing(2);
        // The click handlers keep a QPointer because they can outlive the dropdown. The value
        // given to `fechar` is what the wait further down returns: `local` or `ssh`.
        QPointer<largura::Dropdown> p(&d);
        auto* local = linhaDoDestino(u"destino-local"_s, u"terminal"_s, idioma::t(u"Este computador"_s),
                                     idioma::t(u"O terminal desta máquina"_s), !ssh);
        auto* remoto =
            linhaDoDestino(u"destino-ssh"_s, u"servidor"_s, idioma::t(u"Servidor por SSH"_s), subtitulo, ssh);
        QObject::connect(local, &QPushButton::clicked, local, [p] {
            if (p) p->fechar(QVariant(u"local"_s));
        });
        QObject::connect(remoto, &QPushButton::clicked, remoto, [p] {
            if (p) p->fechar(QVariant(u"ssh"_s));
        });
        coluna->addWidget(local);
        coluna->addWidget(remoto);
        return static_cast<QWidget*>(caixa);
    };
    QCoro::Task<std::optional<QVariant>> abrindo = largura::abrirDropdown(ctx, std::move(construir), 440, 300);
    const std::optional<QVariant> escolha = co_await std::move(abrindo);
    // Closing the chooser without a choice leaves the terminal as it was. The same goes for a
    // widget that closed meanwhile, since the SSH form would need it.
    if (!escolha || !ctx) co_return;
    if (escolha->toString() == u"local") {
        // Back to this computer: a remote shell closes; a local one already open stays.
        if (terminal->emSsh()) co_await terminal->desconectar();
        co_await terminal->abrir();
        co_return;
    }
    OpcoesDoFormularioSsh opcoes;
    // Hands the form the server already connected in another terminal; there is none when this
    // terminal is connected itself.
    opcoes.pre = deOutro;
    QCoro::Task<bool> conectando = conectarSsh(ctx, terminal, std::move(opcoes), sessao);
    co_await std::move(conectando);
}

// The base is built before `_terminal`, so `terminal` is still whole when its emulator is taken
// and is moved from only afterwards. The cursor's condition holds a weak pointer so that it does
// not keep the terminal alive; a terminal that is gone counts as closed.
TelaDoTerminal::TelaDoTerminal(std::shared_ptr<Terminal> terminal, QWidget* pai)
    : TelaDoEmulador(terminal->emulador(),
                     [fraco = std::weak_ptr<Terminal>(terminal)] {
                         const std::shared_ptr<Terminal> t = fraco.lock();
                         return t && t->aberto();
                     },
                     pai),
      _terminal(std::move(terminal)) {
    setObjectName(u"tela-do-terminal"_s);
}

// False, when no shortcut function is set or it does not want the key, lets the key go on to the
// shell.
bool TelaDoTerminal::teclaDaPagina(QKeyEvent* evento) {
    const auto& atalhos = atalhosDaPagina();
    return atalhos && atalhos(this, evento);
}

void TelaDoTerminal::mouseReleaseEvent(QMouseEvent* evento) {
    // The base class finishes the selection first; the test for a drag below depends on that.
    TelaDoEmulador::mouseReleaseEvent(evento);
    // A drag that selected text is a copy, not a click.
    if (evento->button() != Qt::LeftButton || textCursor().hasSelection()) return;
    // Only the text block under the pointer is searched, at the position clicked. A click on
    // ordinary text yields no reference and emits nothing.
    const QTextCursor sob = cursorForPosition(evento->position().toPoint());
    const std::optional<servicos_desenvolvimento::ReferenciaDeTerminal> r =
        servicos_desenvolvimento::referenciaDeTerminal(sob.block().text(), sob.positionInBlock());
    if (r) Q_EMIT referenciaClicada(r->caminho, r->linha);
}

// Finds the project that a path in this terminal's output belongs to. A view without a
// conversation uses the current project. One with a conversation looks up that conversation's
// project name and does not fall back to the current project: an unknown conversation or a blank
// name gives none.
std::optional<Projeto> TerminalView::_projetoDaConversa() const {
    if (_conversaId.isEmpty()) return _servicos.projetos.atual();
    QString nome;
    // The open conversation is asked first; the list is searched only when another conversation,
    // or none, is open.
    if (const std::optional<Conversation>& atual = _servicos.conversaAberta.atual();
        atual && atual->id == _conversaId)
        nome = atual->projeto;
    else
        for (const Conversation& c : _servicos.lista.conversas())
            if (c.id == _conversaId) {
                nome = c.projeto;
                break;
            }
    nome = nome.trimmed();
    if (nome.isEmpty()) return std::nullopt;
    return _servicos.projetos.porNome(nome);
}

// Opens a file named in the output in the viewer panel, at the given line. `caminho` is taken by
// value because the coroutine can outlast its caller's string. What goes wrong inside the `try` is
// gathered in `falha` and shown as one notice at the end; a missing project or one that is
// `naRede()` ends it silently.
QCoro::Task<> TerminalView::abrirNaLinha(QString caminho, int linha) {
    QPointer<TerminalView> eu = this;
    const std::optional<Projeto> projeto = _projetoDaConversa();
    if (!projeto || projeto->naRede()) co_return;
    // Copied before the wait on a remote file: the members cannot be read once the view is gone,
    // and holding the terminal keeps it alive during the read.
    const QString conversa = _conversaId;
    const std::shared_ptr<Terminal> terminal = _terminal;
    QString falha;
    try {
        const QString resolvido = _servicos.projetos.resolver(Zona{}, caminho, projeto, false);
        ArquivoVisualizavel arquivo;
        arquivo.nome = QFileInfo(resolvido).fileName();
        arquivo.identidadeExplicita = resolvido;
        arquivo.linha = linha;
        // A remote file's content is fetched before the viewer opens, which needs this terminal's
        // SSH connection, so a missing or ended one fails at once. A local file is passed on by
        // its path alone, after a check that it is a regular file and not a folder.
        if (projeto->remoto()) {
            const std::shared_ptr<ClienteSsh> cliente = terminal ? terminal->clienteSsh() : nullptr;
            if (!cliente || terminal::conexaoEncerrada(*cliente))
                throw std::runtime_error(idioma::t(u"Sem conexão com o servidor."_s).toStdString());
            arquivo.conteudo = co_await arquivos_do_projeto::ler(Zona{}, resolvido, projeto);
        } else {
            if (!QFileInfo(resolvido).isFile())
                throw std::runtime_error(idioma::t(u"Arquivo não encontrado"_s).toStdString());
            arquivo.caminhoLocal = resolvido;
        }
        // The remote read may have taken long enough for the view to be closed; the result is then
        // dropped without a notice.
        if (!eu) co_return;
        eu->_servicos.visualizadores.definir(arquivo, conversa);
        eu->_servicos.area.mostrarPainelEm(Painel::arquivo);
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    } catch (const std::exception& e) {
        // `toStdString()` above writes UTF-8, so the text is read back as UTF-8 and keeps its
        // accents.
        falha = QString::fromUtf8(e.what());
    } catch (...) {
        falha = idioma::t(u"Não consegui abrir o arquivo."_s);
    }
    // `eu` is tested again because an exception can come out of the wait after the view has gone,
    // skipping the test inside the `try`.
    if (falha.isEmpty() || !eu) co_return;
    // The prefix is 11 characters long: "Exception: sem rede" is shown as "sem rede".
    if (falha.startsWith(u"Exception: "_s)) falha = falha.mid(11);
    DescricaoDoAviso aviso;
    aviso.conteudo = PecaDoAviso::deTexto(falha);
    aviso.duracaoMs = 3'000;
    AvisoNoTopo::avisarNoTopo(eu, aviso);
}

TerminalView::TerminalView(std::optional<QString> conversaId, SessaoDaConta& sessao, QWidget* pai,
                           ServicosDaVistaDoTerminal servicos)
    : QWidget(pai), _sessao(sessao), _servicos(servicos) {
    setObjectName(u"terminal-view"_s);
    // No conversation and a blank id both become the empty id, which stands here for the terminal
    // that belongs to no conversation.
    const QString id = conversaId.value_or(QString()).trimmed();
    _conversaId = id;
    _terminal = _servicos.terminais.de(id);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    auto* barra = new QFrame;
    barra->setObjectName(u"barra-do-terminal"_s);
    barra->setFixedHeight(36);
    barra->setStyleSheet(u"#barra-do-terminal { border-bottom: 1px solid %1; }"_s.arg(tema::css(c.divisor)));
    auto* linha = new QHBoxLayout(barra);
    linha->setContentsMargins(10, 0, 6, 0);
    linha->setSpacing(6);
    _icone = new QLabel;
    _icone->setObjectName(u"icone"_s);
    _icone->setFixedSize(18, 18);
    linha->addWidget(_icone);
    _titulo = componentes::textoSimples(QString(), tema::Papel::tituloDeLista, c.naSuperficie);
    _titulo->setObjectName(u"titulo"_s);
    _titulo->setMinimumWidth(40);
    linha->addWidget(_titulo);
    // The project's name comes from the person or a peer: plain text.
    _projeto = componentes::textoSimples(QString(), 11.5, c.naSuperficieVariante);
    _projeto->setObjectName(u"projeto"_s);
    _projeto->setMinimumWidth(0);
    {
        // The free room of the bar is the project's, shown or not: the buttons stay together
        // at the right end whatever the width.
        QSizePolicy politica(QSizePolicy::Ignored, QSizePolicy::Preferred);
        politica.setRetainSizeWhenHidden(true);
        _projeto->setSizePolicy(politica);
    }
    linha->addWidget(_projeto, 1);
    _lugar = new QWidget;
    _lugar->setObjectName(u"lugar-do-terminal"_s);
    auto* lugar = new QHBoxLayout(_lugar);
    lugar->setContentsMargins(0, 0, 4, 0);
    lugar->setSpacing(2);
    _embaixo = botaoDaBarra(u"terminal-embaixo"_s, u"lateral"_s, idioma::t(u"Terminal embaixo"_s));
    _aoLado = botaoDaBarra(u"terminal-ao-lado"_s, u"lateral"_s, idioma::t(u"Terminal ao lado"_s));
    _embaixo->setCheckable(true);
    _aoLado->setCheckable(true);
    lugar->addWidget(_embaixo);
    lugar->addWidget(_aoLado);
    linha->addWidget(_lugar);
    // Only the terminal without a conversation offers the choice between dock and side panel from
    // the start; `mostrarLugar` can change that later.
    _lugar->setVisible(id.isEmpty());
    _destino = botaoDaBarra(u"escolher-destino"_s, u"rede"_s, idioma::t(u"Escolher onde rodar"_s));
    _limpar = botaoDaBarra(u"limpar"_s, u"lixeira"_s, idioma::t(u"Limpar"_s));
    _encerrar = botaoDaBarra(u"encerrar"_s, u"parar"_s, idioma::t(u"Encerrar sessão"_s));
    linha->addWidget(_destino);
    linha->addWidget(_limpar);
    linha->addWidget(_encerrar);
    coluna->addWidget(barra);

    _barraDaSaida = new BarraDaSaidaDoTerminal;
    connect(_barraDaSaida, &BarraDaSaidaDoTerminal::problemasPedidos, this,
            [this] { assincrono::soltar(mostrarProblemas(), u"[terminal] problemas: "_s); });
    coluna->addWidget(_barraDaSaida);

    _faixa = new QFrame;
    _faixa->setObjectName(u"aviso-do-terminal"_s);
    auto* faixa = new QHBoxLayout(_faixa);
    faixa->setContentsMargins(12, 6, 8, 6);
    faixa->setSpacing(8);
    _textoDoAviso = componentes::textoSimples(QString(), 11.5, c.naSuperficie);
    _textoDoAviso->setObjectName(u"texto-do-aviso"_s);
    _textoDoAviso->setWordWrap(true);
    faixa->addWidget(_textoDoAviso, 1);
    _acaoDoAviso = componentes::botao(idioma::t(u"Abrir de novo"_s));
    _acaoDoAviso->setObjectName(u"abrir-de-novo"_s);
    faixa->addWidget(_acaoDoAviso);
    // A blocked door's notice opens the page where the door is set.
    _abrirPermissoes = componentes::botao(idioma::t(u"Abrir permissões"_s));
    _abrirPermissoes->setObjectName(u"abrir-permissoes"_s);
    // `_reconstruir` shows either this button or "Abrir de novo", depending on why the notice is
    // up.
    _abrirPermissoes->hide();
    faixa->addWidget(_abrirPermissoes);
    faixa->setAlignment(_acaoDoAviso, Qt::AlignLeft);
    faixa->setAlignment(_abrirPermissoes, Qt::AlignLeft);
    coluna->addWidget(_faixa);

    _tela = new TelaDoTerminal(_terminal);
    connect(_tela, &TelaDoTerminal::referenciaClicada, this, [this](const QString& caminho, int linha) {
        assincrono::soltar(abrirNaLinha(caminho, linha), u"[terminal] referência: "_s);
    });
    // The screen keeps its size while the window is being resized, and takes the new one
    // once the size has stayed put for 150 ms.
    _tela->viewport()->installEventFilter(this);
    _estavel = new TamanhoEstavel(_tela, 150);
    _estavel->setObjectName(u"tamanho-estavel"_s);
    _estavel->setMinimumSize(80, 40);
    _estavel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    coluna->addWidget(_estavel, 1);

    QPointer<TerminalView> eu(this);
    connect(_destino, &QPushButton::clicked, this, [this, eu] {
        assincrono::soltar(escolherDestino(_destino, _terminal, _sessao, _servicos.terminais),
                           u"[terminal_view] destino: "_s);
    });
    // The screen is re-read at once, without waiting for the timer that follows output.
    connect(_limpar, &QPushButton::clicked, this, [this] {
        _terminal->limpar();
        relerTela();
    });
    connect(_encerrar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_terminal->fechar(), u"[terminal_view] encerrar: "_s); });
    connect(_abrirPermissoes, &QPushButton::clicked, this, [this] { permissoes_page::abrirPagina(this); });
    connect(_acaoDoAviso, &QPushButton::clicked, this, [this] {
        // The terminal is a parameter of the lambda and not a capture. A coroutine copies its
        // parameters into its own frame, while captures live in the lambda object, which is gone
        // as soon as this handler returns. The copy also keeps the terminal alive until `abrir()`
        // ends.
        auto abrir = [](std::shared_ptr<Terminal> t) -> QCoro::Task<> { co_await t->abrir(); };
        assincrono::soltar(abrir(_terminal), u"[terminal_view] abrir: "_s);
    });
    // The terminal sits in the dock or in the side panel, never in both.
    connect(_embaixo, &QPushButton::clicked, this, [this] {
        AreaTrabalho& area = _servicos.area;
        if (!area.docaAberta()) area.alternarDoca();
        // Reached only when the side panel already shows the terminal, which then leaves it; a
        // panel showing something else is left alone.
        if (area.painelAberto() && area.atual().qual == Painel::terminal) area.abrirPainelEm(Painel::terminal);
        _reconstruirLugar();
    });
    connect(_aoLado, &QPushButton::clicked, this, [this] {
        AreaTrabalho& area = _servicos.area;
        // The guard is the reverse of the one in the dock's button: the call is skipped when the
        // terminal is already in the side panel. The dock is closed only after the panel has been
        // asked for.
        if (!(area.painelAberto() && area.atual().qual == Painel::terminal)) area.abrirPainelEm(Painel::terminal);
        if (area.docaAberta()) area.alternarDoca();
        _reconstruirLugar();
    });
    connect(&_servicos.area, &AreaTrabalho::mudou, this, &TerminalView::_reconstruirLugar);
    connect(&_servicos.projetos, &Projetos::mudou, this, &TerminalView::_reconstruir);
    // Allowed again: the blocked notices go, and a terminal this view already asked for opens.
    connect(&_servicos.permissoes, &Permissoes::mudou, this, [this] {
        const bool liberado = _servicos.permissoes.de(Zona{}, _terminal->capacidade()) != Permissao::negar;
        // `exchange` stores the new state and yields the old one, so that only the step from
        // blocked to allowed passes the test below. It has to run before `_reconstruir`, which
        // writes `_bloqueado` too and would wipe out the difference.
        const bool estavaBloqueado = std::exchange(_bloqueado, !liberado);
        if (!liberado || !estavaBloqueado) return _reconstruir();
        _terminal->esquecerBloqueio();
        _reconstruir();
        // A view that has not been painted yet needs no opening here: its first paint does that in
        // `eventFilter`.
        if (!_primeiroQuadro || _terminal->aberto()) return;
        auto abrir = [](std::shared_ptr<Terminal> t) -> QCoro::Task<> { co_await t->abrir(); };
        assincrono::soltar(abrir(_terminal), u"[terminal_view] abrir: "_s);
    });
    // This listener and the next use `_releitura` and `_analise`, which are created just below.
    // Nothing placed in between may make the terminal or its emulator notify.
    _ouvinte = _terminal->ouvir([eu] {
        if (eu) eu->_mudou();
    });
    // A timer already running is not started again, as that would put its end off for as long as
    // output flows: output at 0, 40 and 80 ms is read once, at 100 ms. A hidden view skips the
    // reading, which `showEvent` makes up for, but is still analysed.
    _ouvinteDaTela = _terminal->emulador().ouvir([eu] {
        if (!eu) return;
        if (eu->isVisible() && !eu->_releitura->isActive()) eu->_releitura->start();
        if (!eu->_analise->ativo()) eu->_analise->iniciar(kIntervaloDaAnaliseMs);
    });
    // The screen's text is read again shortly after output arrives, once per burst (reading
    // the last 1,000 lines of a wide screen with their looks takes about 20 ms).
    _releitura = new QTimer(this);
    _releitura->setSingleShot(true);
    _releitura->setInterval(100);
    connect(_releitura, &QTimer::timeout, this, &TerminalView::relerTela);
    // Output is analysed at most once per 700 ms while it flows, and once after it stops.
    _analise = new relogio::Temporizador(this);
    connect(_analise, &relogio::Temporizador::disparou, this, &TerminalView::relerSaida);
    _reconstruir();
    _reconstruirLugar();
    relerTela();
}

// The Terminal is shared and can outlive the view, so both listeners are taken off it. An id below
// zero means that none was registered.
TerminalView::~TerminalView() {
    if (_terminal && _ouvinte >= 0) _terminal->deixarDeOuvir(_ouvinte);
    if (_terminal && _ouvinteDaTela >= 0) _terminal->emulador().deixarDeOuvir(_ouvinteDaTela);
}

void TerminalView::mostrarLugar(bool mostrar) {
    _lugar->setVisible(mostrar);
    _reconstruirLugar();
}

// Draws the two placement buttons from the area's real state. They are checkable, so a click flips
// them by itself: clicking the dock's button while the dock is open would leave it unchecked, and
// `setChecked` here puts it back.
void TerminalView::_reconstruirLugar() {
    AreaTrabalho& area = _servicos.area;
    const bool doca = area.docaAberta();
    const bool aoLado = area.painelAberto() && area.atual().qual == Painel::terminal;
    const tema::Cores& c = tema::atual().cores();
    for (auto [botao, ligado] : {std::pair{_embaixo, doca}, std::pair{_aoLado, aoLado}}) {
        botao->setChecked(ligado);
        botao->setIcon(iconeDoLugar(botao == _embaixo, ligado ? c.primaria : c.naSuperficieVariante));
        botao->setStyleSheet(ligado ? u"QPushButton { background: %1; border-radius: 6px; border: none; }"_s.arg(
                                          tema::css(c.foco))
                                    : QString());
    }
}

// A change of the terminal also asks for an analysis, unless one is already due.
void TerminalView::_mudou() {
    _reconstruir();
    if (!_analise->ativo()) _analise->iniciar(kIntervaloDaAnaliseMs);
}

// Joins the last lines into one text, has it analysed, and keeps the problems found, since
// `mostrarProblemas` lists them later without analysing again. Each run replaces the earlier
// result whole, so a problem that has scrolled out of those lines leaves the count.
void TerminalView::relerSaida() {
    // The last 400 lines only, however long the scroll-back.
    const QStringList linhas = _terminal->emulador().ultimasLinhasDeTexto(kLinhasAnalisadas);
    QString texto;
    for (const QString& linha : linhas) {
        texto += linha;
        texto += u'\n';
    }
    LeituraDaSaida leitura = lerSaidaDoTerminal(texto);
    ++_analises;
    _problemasAchados = std::move(leitura.problemas);
    _resumo = leitura.resumo;
    _barraDaSaida->definir(_problemasAchados, _resumo);
}

// Lists the problems found in a panel and opens the chosen one's file. Each row closes the panel
// with its index, which the wait below receives.
QCoro::Task<> TerminalView::mostrarProblemas() {
    if (_problemasAchados.isEmpty()) co_return;
    QPointer<TerminalView> eu = this;
    // A copy, because `relerSaida` can replace `_problemasAchados` while the panel is open; the
    // index that comes back must refer to the rows that were shown.
    const QList<ProblemaCodigo> lista = _problemasAchados;
    const int alturaMaxima = int((window() ? window()->height() : 600) * 0.6);
    std::function<QWidget*(largura::Painel&)> construir = [lista, alturaMaxima](largura::Painel& painel) -> QWidget* {
        const tema::Cores& c = tema::atual().cores();
        auto* caixa = new QWidget;
        caixa->setObjectName(u"problemas-do-terminal"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
        coluna->setSpacing(tema::espaco::p);
        coluna->addWidget(componentes::textoSimples(QString::number(lista.size()) + u' ' + idioma::t(u"Problemas"_s),
                                                    tema::Papel::tituloDeDialogo, c.naSuperficie));
        auto* rolagem = new QScrollArea;
        rolagem->setObjectName(u"lista-de-problemas"_s);
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(true);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* linhas = new QWidget;
        linhas->setObjectName(u"linhas-de-problemas"_s);
        linhas->setStyleSheet(u"#linhas-de-problemas { background: transparent; }"_s);
        auto* col = new QVBoxLayout(linhas);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        QPointer<largura::Painel> d(&painel);
        for (qsizetype i = 0; i < lista.size(); ++i) {
            const ProblemaCodigo& p = lista[i];
            const bool erro = p.severidade == ProblemaCodigo::Severidade::erro;
            const QString icone = erro                                                ? u"erro"_s
                                  : p.severidade == ProblemaCodigo::Severidade::aviso ? u"aviso"_s
                                                                                      : u"info"_s;
            auto* linha = new QPushButton;
            linha->setObjectName(u"problema-"_s + QString::number(i));
            linha->setFlat(true);
            linha->setCursor(Qt::PointingHandCursor);
            linha->setStyleSheet(u"QPushButton { border: none; border-radius: 8px; text-align: left; background: transparent; }"
                                 u"QPushButton:hover { background: %1; }"_s.arg(tema::css(c.hover)));
            auto* h = new QHBoxLayout(linha);
            h->setContentsMargins(10, 8, 10, 8);
            h->setSpacing(12);
            auto* ic = componentes::iconeFixo(icone, erro ? c.erro : c.naSuperficieVariante, 18);
            h->addWidget(ic, 0, Qt::AlignTop);
            auto* textos = new QVBoxLayout;
            textos->setSpacing(2);
            // The message and the path come from the output: plain text, at most two lines.
            auto* titulo = componentes::textoSimples(p.mensagem, tema::tamanhoDe(tema::Papel::tituloDeLista), c.naSuperficie);
            titulo->setObjectName(u"titulo"_s);
            titulo->setWordWrap(true);
            titulo->setMaximumHeight(2 * QFontMetrics(titulo->font()).lineSpacing() + 2);
            textos->addWidget(titulo);
            QString sub = ultimoComponente(p.caminho) + u':' + QString::number(p.linha);
            if (!p.codigo.isEmpty()) sub += u" · "_s + p.codigo;
            auto* subtitulo = componentes::textoSimples(sub, tema::tamanhoDe(tema::Papel::subtituloDeLista),
                                                        c.naSuperficieVariante);
            subtitulo->setObjectName(u"subtitulo"_s);
            textos->addWidget(subtitulo);
            h->addLayout(textos, 1);
            linha->setToolTip(componentes::dicaLiteral(p.caminho + u':' + QString::number(p.linha)));
            linha->setMinimumHeight(48);
            QObject::connect(linha, &QPushButton::clicked, linha, [d, i] {
                if (d) d->fechar(QVariant(int(i)));
            });
            col->addWidget(linha);
        }
        col->addStretch(1);
        rolagem->setWidget(linhas);
        rolagem->setMaximumHeight(std::max(120, alturaMaxima));
        // The list is allowed 60% of the window's height, but never less than 120 px, and counts
        // 58 px a row. In a window 900 px high the limit is 540: 3 problems ask for at least 174,
        // while 20 would need 1160, so the height is held at 540 and the list scrolls.
        rolagem->setMinimumHeight(std::min(std::max(120, alturaMaxima), int(lista.size()) * 58));
        coluna->addWidget(rolagem, 1);
        return caixa;
    };
    auto aberto = largura::mostrarPainel(std::move(construir), this, std::nullopt, true, false);
    const std::optional<QVariant> escolha = co_await std::move(aberto);
    // Closing the panel without a choice gives no value. The view may also have gone meanwhile,
    // and `abrirNaLinha` needs it.
    if (!escolha || !eu) co_return;
    const int i = escolha->toInt();
    if (i < 0 || i >= lista.size()) co_return;
    co_await eu->abrirNaLinha(lista[i].caminho, lista[i].linha);
}

void TerminalView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // What arrived while hidden.
    relerTela();
}

// Waits for the screen's first paint, so a view that is never shown does not open its terminal.
// The flag is set before the timer starts, which keeps later paints from asking again. The event
// is passed on and not consumed, so the screen still paints.
bool TerminalView::eventFilter(QObject* objeto, QEvent* evento) {
    if (!_primeiroQuadro && evento->type() == QEvent::Paint && objeto == _tela->viewport()) {
        _primeiroQuadro = true;
        // The page shows first; the terminal opens on the next turn of the loop.
        QTimer::singleShot(0, this, [this] {
            // The terminal may have been opened between the paint and this turn of the loop.
            if (_terminal->aberto()) return;
            auto abrir = [](std::shared_ptr<Terminal> t) -> QCoro::Task<> { co_await t->abrir(); };
            assincrono::soltar(abrir(_terminal), u"[terminal_view] abrir: "_s);
        });
    }
    return QWidget::eventFilter(objeto, evento);
}

// A pending reading would be wasted on a hidden screen, and `showEvent` reads it afresh. The
// analysis timer is left running.
void TerminalView::hideEvent(QHideEvent* evento) {
    QWidget::hideEvent(evento);
    _releitura->stop();
}

void TerminalView::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // A narrow view (a side view of a mosaic panel) puts the notice's button under its text,
    // where it is never cut.
    if (auto* faixa = qobject_cast<QBoxLayout*>(_faixa->layout()))
        faixa->setDirection(width() < kLarguraDaFaixaEmLinha ? QBoxLayout::TopToBottom
                                                             : QBoxLayout::LeftToRight);
}

// `isHidden()` tells whether the notice itself was hidden. `isVisible()` would also be false while
// the whole view is off screen, and the notice would then read as empty.
QString TerminalView::aviso() const {
    return _faixa->isHidden() ? QString() : _textoDoAviso->text();
}

// Redraws the bar and the notice from the terminal's present state. The notice has three cases,
// tested in this order: a blocked capability wins even over an open terminal, then comes a closed
// terminal, and an open and allowed one shows none.
void TerminalView::_reconstruir() {
    const tema::Cores& c = tema::atual().cores();
    const Terminal& t = *_terminal;
    const bool aberto = t.aberto();
    _icone->setPixmap(recursos::iconeDaInterface(t.emSsh() ? u"servidor"_s : u"terminal"_s,
                                                 aberto ? QColor(0x2e, 0x9d, 0x5b) : c.naSuperficieVariante)
                          .pixmap(18, 18));
    // user@host comes from outside: plain text, cut to the room there is.
    const QString titulo = t.titulo();
    _titulo->setToolTip(componentes::dicaLiteral(titulo));
    // The title is cut to the label's present width; 40 is the minimum width given to it in the
    // constructor. The tip keeps the whole title.
    _titulo->setText(QFontMetrics(_titulo->font()).elidedText(titulo, Qt::ElideRight, std::max(40, _titulo->width())));
    _encerrar->setEnabled(aberto);
    // The bar names the current project, whereas a reference clicked in a conversation's terminal
    // is resolved in the project that `_projetoDaConversa` finds.
    const std::optional<Projeto> projeto = _servicos.projetos.atual();
    _projeto->setText(projeto ? projeto->rotulo() : QString());
    _projeto->setToolTip(projeto ? componentes::dicaLiteral(projeto->rotulo()) : QString());
    _projeto->setVisible(projeto.has_value());

    const Capacidade porta = t.capacidade();
    const bool bloqueado = _servicos.permissoes.de(Zona{}, porta) == Permissao::negar;
    // Kept for the permissions handler in the constructor, which compares it with the next state
    // to notice that the block was lifted.
    _bloqueado = bloqueado;
    if (bloqueado) {
        _textoDoAviso->setText(idioma::t(CapacidadeInfo::nome(porta)) + u' ' +
                               idioma::t(u"está bloqueado. Libere em Ajustes → Permissões."_s));
        _textoDoAviso->setStyleSheet(componentes::estiloDeTextoSimples(11.5, c.naContainerErro));
        _faixa->setStyleSheet(u"#aviso-do-terminal { background: %1; }"_s.arg(tema::css(c.containerErro)));
        // Opening again would not lift the block, so the notice offers the permissions page in
        // place of that button.
        _acaoDoAviso->hide();
        _abrirPermissoes->show();
        _faixa->show();
    } else if (!aberto) {
        // A failure that is empty or only spaces reads as an ended session.
        const QString motivo = t.falha.trimmed();
        // The failure may carry a server's or a library's words: plain text.
        _textoDoAviso->setText(motivo.isEmpty() ? idioma::t(u"Sessão encerrada."_s) : motivo);
        _textoDoAviso->setStyleSheet(componentes::estiloDeTextoSimples(11.5, c.naSuperficie));
        _faixa->setStyleSheet(u"#aviso-do-terminal { background: %1; }"_s.arg(tema::css(c.containerMaisAlto)));
        // While a connection is being made the notice stays but its button goes, so a second
        // opening cannot be asked for from here.
        _acaoDoAviso->setVisible(!t.conectando);
        _abrirPermissoes->hide();
        _faixa->show();
    } else {
        // With the strip hidden, `aviso()` gives an empty text, whatever the label still holds.
        _faixa->hide();
    }
}

void TerminalView::relerTela() {
    _tela->relerTela();
}

} // namespace terminal_view
