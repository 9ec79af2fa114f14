#include "ui/terminal_view/terminal_view.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/lsp/observacao_ide.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/base/assincrono.h"
#include "core/permissoes/permissoes.h"
#include "core/terminal/emulador.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/chat/area_trabalho.h"
#include "ui/chat/bancada.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/largura.h"
#include "ui/terminal_view/formulario_ssh.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace terminal_view {

namespace {

// The lines of the screen shown: the last ones of the scroll-back.
constexpr qsizetype kLinhasNaTela = 1'000;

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
    b->setMinimumHeight(52);
    return b;
}

} // namespace

QCoro::Task<> escolherDestino(QWidget* contexto, std::shared_ptr<Terminal> terminal, SessaoDaConta& sessao) {
    QPointer<QWidget> ctx(contexto);
    if (!ctx || !terminal) co_return;
    const bool ssh = terminal->emSsh();
    const bool vivo = terminal->conectado();
    const QString titulo = terminal->titulo();
    std::function<QWidget*(largura::Dropdown&)> construir = [ssh, vivo, titulo](largura::Dropdown& d) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"escolher-destino"_s);
        caixa->setStyleSheet(u"#escolher-destino { background: %1; }"_s.arg(tema::css(tema::atual().cores().superficie)));
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(6, 6, 6, 6);
        coluna->setSpacing(2);
        QPointer<largura::Dropdown> p(&d);
        auto* local = linhaDoDestino(u"destino-local"_s, u"terminal"_s, idioma::t(u"Este computador"_s),
                                     idioma::t(u"O terminal desta máquina"_s), !ssh);
        auto* remoto = linhaDoDestino(u"destino-ssh"_s, u"servidor"_s, idioma::t(u"Servidor por SSH"_s),
                                      vivo ? idioma::t(u"Conectado em"_s) + u' ' + titulo
                                           : idioma::t(u"Nenhum servidor conectado"_s),
                                      ssh);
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
    if (!escolha || !ctx) co_return;
    if (escolha->toString() == u"local") {
        // Back to this computer: a remote shell closes; a local one already open stays.
        if (terminal->emSsh()) co_await terminal->desconectar();
        co_await terminal->abrir();
        co_return;
    }
    QCoro::Task<bool> conectando = conectarSsh(ctx, terminal, OpcoesDoFormularioSsh{}, sessao);
    co_await std::move(conectando);
}

TelaDoTerminal::TelaDoTerminal(std::shared_ptr<Terminal> terminal, QWidget* pai)
    : QPlainTextEdit(pai), _terminal(std::move(terminal)) {
    setObjectName(u"tela-do-terminal"_s);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    const tema::Cores& c = tema::atual().cores();
    QFont f(tema::familiaMonoespacada());
    f.setPixelSize(13);
    f.setStyleHint(QFont::Monospace);
    setFont(f);
    setStyleSheet(u"QPlainTextEdit { background: %1; color: %2; padding: 8px; }"_s.arg(
        tema::css(tema::atual().escuro() ? QColor(0x1e, 0x1e, 0x1e) : c.superficie),
        tema::css(tema::atual().escuro() ? QColor(0xe6, 0xe6, 0xe6) : c.naSuperficie)));
}

QString TelaDoTerminal::teclaParaOShell(const QKeyEvent& e) {
    const bool ctrl = e.modifiers() & Qt::ControlModifier;
    switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return u"\r"_s;
    case Qt::Key_Backspace:
        return QString(QChar(0x7f));
    case Qt::Key_Tab:
        return u"\t"_s;
    case Qt::Key_Escape:
        return QString(QChar(0x1b));
    case Qt::Key_Up:
        return u"\x1b[A"_s;
    case Qt::Key_Down:
        return u"\x1b[B"_s;
    case Qt::Key_Right:
        return u"\x1b[C"_s;
    case Qt::Key_Left:
        return u"\x1b[D"_s;
    case Qt::Key_Home:
        return u"\x1b[H"_s;
    case Qt::Key_End:
        return u"\x1b[F"_s;
    case Qt::Key_Delete:
        return u"\x1b[3~"_s;
    default:
        break;
    }
    // Control with a letter: its control character (Ctrl+C is 0x03).
    if (ctrl && e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z) return QString(QChar(e.key() - Qt::Key_A + 1));
    if (ctrl) return {};
    return e.text();
}

void TelaDoTerminal::keyPressEvent(QKeyEvent* evento) {
    if (area_trabalho::atalhoDaBancada(this, evento)) return;
    // Copying a selection stays the person's.
    if (evento->matches(QKeySequence::Copy) && textCursor().hasSelection()) {
        QPlainTextEdit::keyPressEvent(evento);
        return;
    }
    const QString texto = teclaParaOShell(*evento);
    if (!texto.isEmpty() && _terminal && _terminal->emulador().digitar(texto)) {
        evento->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(evento);
}

void TelaDoTerminal::mouseReleaseEvent(QMouseEvent* evento) {
    QPlainTextEdit::mouseReleaseEvent(evento);
    // A drag that selected text is a copy, not a click.
    if (evento->button() != Qt::LeftButton || textCursor().hasSelection()) return;
    const QTextCursor sob = cursorForPosition(evento->position().toPoint());
    const std::optional<servicos_desenvolvimento::ReferenciaDeTerminal> r =
        servicos_desenvolvimento::referenciaDeTerminal(sob.block().text(), sob.positionInBlock());
    if (r) Q_EMIT referenciaClicada(r->caminho, r->linha);
}

std::optional<Projeto> TerminalView::_projetoDaConversa() const {
    if (_conversaId.isEmpty()) return Projetos::instance().atual();
    QString nome;
    if (const std::optional<Conversation>& atual = _aberta.atual(); atual && atual->id == _conversaId)
        nome = atual->projeto;
    else
        for (const Conversation& c : _lista.conversas())
            if (c.id == _conversaId) {
                nome = c.projeto;
                break;
            }
    nome = nome.trimmed();
    if (nome.isEmpty()) return std::nullopt;
    return Projetos::instance().porNome(nome);
}

QCoro::Task<> TerminalView::abrirNaLinha(QString caminho, int linha) {
    QPointer<TerminalView> eu = this;
    const std::optional<Projeto> projeto = _projetoDaConversa();
    if (!projeto || projeto->naRede()) co_return;
    const QString conversa = _conversaId;
    const std::shared_ptr<Terminal> terminal = _terminal;
    QString falha;
    try {
        const QString resolvido = Projetos::instance().resolver(Zona{}, caminho, projeto, false);
        ArquivoVisualizavel arquivo;
        arquivo.nome = QFileInfo(resolvido).fileName();
        arquivo.identidadeExplicita = resolvido;
        arquivo.linha = linha;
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
        if (!eu) co_return;
        VisualizadoresDeArquivo::instance().definir(arquivo, conversa);
        AreaTrabalho::instance().mostrarPainelEm(Painel::arquivo);
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    } catch (...) {
        falha = idioma::t(u"Não consegui abrir o arquivo."_s);
    }
    if (falha.isEmpty() || !eu) co_return;
    if (falha.startsWith(u"Exception: "_s)) falha = falha.mid(11);
    DescricaoDoAviso aviso;
    aviso.conteudo = PecaDoAviso::deTexto(falha);
    aviso.duracaoMs = 3'000;
    AvisoNoTopo::avisarNoTopo(eu, aviso);
}

TerminalView::TerminalView(std::optional<QString> conversaId, SessaoDaConta& sessao, QWidget* pai,
                           ConversaAberta& aberta, ListaDeConversas& lista)
    : QWidget(pai), _sessao(sessao), _aberta(aberta), _lista(lista) {
    setObjectName(u"terminal-view"_s);
    const QString id = conversaId.value_or(QString()).trimmed();
    _conversaId = id;
    _terminal = Terminais::instance().de(id);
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
    linha->addWidget(_titulo, 1);
    _destino = botaoDaBarra(u"escolher-destino"_s, u"rede"_s, idioma::t(u"Escolher onde rodar"_s));
    _limpar = botaoDaBarra(u"limpar"_s, u"lixeira"_s, idioma::t(u"Limpar"_s));
    _encerrar = botaoDaBarra(u"encerrar"_s, u"parar"_s, idioma::t(u"Encerrar sessão"_s));
    linha->addWidget(_destino);
    linha->addWidget(_limpar);
    linha->addWidget(_encerrar);
    coluna->addWidget(barra);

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
    coluna->addWidget(_faixa);

    _tela = new TelaDoTerminal(_terminal);
    connect(_tela, &TelaDoTerminal::referenciaClicada, this, [this](const QString& caminho, int linha) {
        assincrono::soltar(abrirNaLinha(caminho, linha), u"[terminal] referência: "_s);
    });
    coluna->addWidget(_tela, 1);

    QPointer<TerminalView> eu(this);
    connect(_destino, &QPushButton::clicked, this, [this, eu] {
        assincrono::soltar(escolherDestino(_destino, _terminal, _sessao), u"[terminal_view] destino: "_s);
    });
    connect(_limpar, &QPushButton::clicked, this, [this] {
        _terminal->limpar();
        relerTela();
    });
    connect(_encerrar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_terminal->fechar(), u"[terminal_view] encerrar: "_s); });
    connect(_acaoDoAviso, &QPushButton::clicked, this, [this] {
        auto abrir = [](std::shared_ptr<Terminal> t) -> QCoro::Task<> { co_await t->abrir(); };
        assincrono::soltar(abrir(_terminal), u"[terminal_view] abrir: "_s);
    });
    std::weak_ptr<Terminal> fraco = _terminal;
    _ouvinte = _terminal->ouvir([eu] {
        if (eu) {
            eu->_reconstruir();
            eu->relerTela();
        }
    });
    _releitura = new QTimer(this);
    _releitura->setInterval(250);
    connect(_releitura, &QTimer::timeout, this, &TerminalView::relerTela);
    _reconstruir();
    relerTela();
}

TerminalView::~TerminalView() {
    if (_terminal && _ouvinte >= 0) _terminal->deixarDeOuvir(_ouvinte);
}

void TerminalView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    _releitura->start();
}

void TerminalView::hideEvent(QHideEvent* evento) {
    QWidget::hideEvent(evento);
    _releitura->stop();
}

QString TerminalView::aviso() const {
    return _faixa->isHidden() ? QString() : _textoDoAviso->text();
}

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
    _titulo->setText(QFontMetrics(_titulo->font()).elidedText(titulo, Qt::ElideRight, std::max(40, _titulo->width())));
    _encerrar->setEnabled(aberto);

    const Capacidade porta = t.capacidade();
    const bool bloqueado = Permissoes::instance().de(Zona{}, porta) == Permissao::negar;
    if (bloqueado) {
        _textoDoAviso->setText(idioma::t(CapacidadeInfo::nome(porta)) + u' ' +
                               idioma::t(u"está bloqueado. Libere em Ajustes → Permissões."_s));
        _textoDoAviso->setStyleSheet(componentes::estiloDeTextoSimples(11.5, c.naContainerErro));
        _faixa->setStyleSheet(u"#aviso-do-terminal { background: %1; }"_s.arg(tema::css(c.containerErro)));
        _acaoDoAviso->hide();
        _faixa->show();
    } else if (!aberto) {
        const QString motivo = t.falha.trimmed();
        // The failure may carry a server's or a library's words: plain text.
        _textoDoAviso->setText(motivo.isEmpty() ? idioma::t(u"Sessão encerrada."_s) : motivo);
        _textoDoAviso->setStyleSheet(componentes::estiloDeTextoSimples(11.5, c.naSuperficie));
        _faixa->setStyleSheet(u"#aviso-do-terminal { background: %1; }"_s.arg(tema::css(c.containerMaisAlto)));
        _acaoDoAviso->setVisible(!t.conectando);
        _faixa->show();
    } else {
        _faixa->hide();
    }
}

void TerminalView::relerTela() {
    QStringList linhas = _terminal->emulador().linhasDeTexto();
    if (linhas.size() > kLinhasNaTela) linhas = linhas.mid(linhas.size() - kLinhasNaTela);
    // Trailing blank lines of the screen say nothing.
    while (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    const QString texto = linhas.join(u'\n');
    if (texto == _ultimoTexto) return;
    _ultimoTexto = texto;
    QScrollBar* barra = _tela->verticalScrollBar();
    const bool noFim = barra->value() >= barra->maximum() - 2;
    // setPlainText: the shell's output is never read as markup.
    _tela->setPlainText(texto);
    if (noFim) barra->setValue(barra->maximum());
}

} // namespace terminal_view
