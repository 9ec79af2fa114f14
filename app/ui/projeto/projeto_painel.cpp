#include "ui/projeto/projeto_painel.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/lsp/lsp.h"
#include "core/lsp/observacao_ide.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/trabalho.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_literal.h"
#include "data/store.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/caminho_navegavel.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/pasta_rede/pasta_rede_page.h"
#include "ui/pasta_remota/pasta_remota.h"
#include "ui/projeto/dialogo_de_busca_rapida.h"
#include "ui/projeto/editor_de_arquivo.h"
#include "ui/terminal_view/formulario_ssh.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"
#include "core/documentos/documentos.h"
#include "core/documentos/previa.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/permissoes/permissoes.h"
#include "ui/arquivos/abrir_com.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The tree's rows, each moved right by its depth, all of one height: the view lays out only the
// rows it shows, however many there are.
class RecuoDaArvore : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // At least 34 high: the inline name row's field and buttons fit a row.
    QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override {
        const QSize base = QStyledItemDelegate::sizeHint(opcao, indice);
        return QSize(base.width(), std::max(34, base.height()));
    }
    // The inline name row's field takes the whole row (it indents itself).
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opcao,
                              const QModelIndex&) const override {
        editor->setGeometry(opcao.rect);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override {
        QStyleOptionViewItem o(opcao);
        o.rect.adjust(indice.data(Qt::UserRole + 4).toInt() * 16, 0, 0, 0);
        const QString mudanca = indice.data(Qt::UserRole + 6).toString();
        // A file the conversation's latest task changed: a letter in a tinted box at the
        // row's end and a border in its colour at the row's left.
        if (!mudanca.isEmpty()) o.rect.adjust(0, 0, -26, 0);
        // A folder an accepted drag hovers: tinted, with a bar in the primary colour.
        if (indice.data(Qt::UserRole + 7).toBool()) {
            const tema::Cores& c = tema::atual().cores();
            p->fillRect(opcao.rect, componentes::comAlfa(c.containerPrimario, 0.72));
            p->fillRect(QRect(opcao.rect.left(), opcao.rect.top(), 3, opcao.rect.height()), c.primaria);
        }
        // The row being dragged stays in place, faded.
        const bool arrastada = indice.data(Qt::UserRole + 8).toBool();
        if (arrastada) {
            p->save();
            p->setOpacity(0.36);
        }
        QStyledItemDelegate::paint(p, o, indice);
        if (arrastada) p->restore();
        if (mudanca.isEmpty()) return;
        const QColor cor = mudanca == u"A"   ? QColor(0xFF1F9D55)
                           : mudanca == u"M" ? QColor(0xFFD97706)
                                             : tema::atual().cores().erro;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->fillRect(QRect(opcao.rect.left(), opcao.rect.top() + 2, 2, opcao.rect.height() - 4), cor);
        const QRect caixa(opcao.rect.right() - 22, opcao.rect.center().y() - 8, 16, 16);
        p->setPen(Qt::NoPen);
        p->setBrush(componentes::comAlfa(cor, 0.11));
        p->drawRoundedRect(caixa, 4, 4);
        p->setPen(cor);
        QFont fonte = opcao.font;
        fonte.setBold(true);
        fonte.setPointSizeF(fonte.pointSizeF() * 0.8);
        p->setFont(fonte);
        p->drawText(caixa, Qt::AlignCenter, mudanca);
        p->restore();
    }
};

// The terminal whose live connection serves an SSH project: the conversation's own when it
// does, else any other connected to the project's host, user and port.
std::shared_ptr<Terminal> terminalDoProjeto(Terminais& terminais, const Projeto& projeto, const QString& conversaId) {
    if (!projeto.remoto()) return nullptr;
    const auto serve = [&projeto](const std::shared_ptr<Terminal>& t) {
        return t && projeto_painel::terminalServeAoProjeto(t->conectado() && t->clienteSsh(), t->host,
                                                           t->porta, projeto, t->usuario);
    };
    if (!conversaId.isEmpty())
        if (std::shared_ptr<Terminal> proprio = terminais.porId(conversaId); serve(proprio))
            return proprio;
    for (const std::shared_ptr<Terminal>& t : terminais.todos())
        if (serve(t)) return t;
    return nullptr;
}

const QString kConecteOTerminal = QStringLiteral("Conecte o terminal no servidor para ver os arquivos.");
const QString kReconecteAPasta = QStringLiteral("Reconecte a pasta do outro aparelho para ver os arquivos.");

using projeto_painel::semExcecao;

} // namespace

QString projeto_painel::semExcecao(QString texto) {
    static const QRegularExpression prefixo(QStringLiteral("^Exception: "));
    return texto.remove(prefixo);
}

ProjetoPainel::ProjetoPainel(Projeto projeto, const QString& conversaId, QWidget* pai,
                             ServicosDoProjeto servicos)
    : ProjetoPainel(std::move(projeto), pai, servicos) {
    _conversaId = conversaId.trimmed();
    _escopoConversa = true;
    _edicao->definirConversa(_conversaId);
    _edicao->retomar();
    // The conversation's mission changes refresh the tree, 320 ms after the last of them.
    _assinatura = QStringLiteral("|");
    connect(&_aberta, &ConversaAberta::mudou, this, &ProjetoPainel::_mudouMissao);
    _mudouMissao();
}

ProjetoPainel::~ProjetoPainel() {
    *_vivo = false;
}

bool ProjetoPainel::recargaPendente() const {
    return _recarga && _recarga->isActive();
}

ProjetoPainel::ProjetoPainel(Projeto projeto, QWidget* pai, ServicosDoProjeto servicos)
    : QWidget(pai), _servicos(servicos), _aberta(servicos.conversaAberta), _projeto(std::move(projeto)) {
    setObjectName(QStringLiteral("projeto-painel"));
    _identidadeAtual = projeto_painel::identidade(_projeto);
    _recarga = new QTimer(this);
    _recarga->setSingleShot(true);
    // Never before the 320 ms (a coarse timer may fire a few milliseconds early).
    _recarga->setTimerType(Qt::PreciseTimer);
    _recarga->setInterval(projeto_painel::kAtrasoDaRecargaMs);
    connect(_recarga, &QTimer::timeout, this, [this] {
        assincrono::soltar(recarregarArvorePreservando(), QStringLiteral("[projeto] recarga: "));
    });
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::m, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);

    auto* topo = new QHBoxLayout;
    auto* icone = new QLabel(this);
    icone->setPixmap(recursos::iconeDaInterface(
                         _projeto.remoto() ? QStringLiteral("servidor") : QStringLiteral("pasta"), c.primaria)
                         .pixmap(20, 20));
    topo->addWidget(icone);
    auto* nome = componentes::rotulo(projeto::nomeVisivel(_projeto), "tituloDeDialogo", this);
    nome->setObjectName(QStringLiteral("nome"));
    topo->addWidget(nome, 1);
    if (!_projeto.remoto() && !_projeto.naRede()) {
        auto* buscar = componentes::botaoDeIcone(QStringLiteral("buscar"),
                                                 idioma::t(QStringLiteral("Abrir rapidamente")), this);
        buscar->setObjectName(QStringLiteral("abrirRapidamente"));
        connect(buscar, &QToolButton::clicked, this, [this] {
            assincrono::soltar(abrirBuscaRapida(), QStringLiteral("[projeto] busca rápida: "));
        });
        topo->addWidget(buscar);
    }
    if (_projeto.onde == QStringLiteral("local") && !_projeto.remoto() && !_projeto.naRede()) {
        auto* execucoes = componentes::botaoDeIcone(QStringLiteral("play"),
                                                    idioma::t(QStringLiteral("Executar e depurar")), this);
        execucoes->setObjectName(QStringLiteral("executar-e-depurar"));
        connect(execucoes, &QToolButton::clicked, this, [this] {
            assincrono::soltar(abrirExecucoesProjeto(), QStringLiteral("[projeto] execuções: "));
        });
        topo->addWidget(execucoes);
        auto* testes = componentes::botaoDeIcone(QStringLiteral("frasco"),
                                                 idioma::t(QStringLiteral("Testes do projeto")), this);
        testes->setObjectName(QStringLiteral("testes-do-projeto"));
        connect(testes, &QToolButton::clicked, this,
                [this] { assincrono::soltar(abrirTestesProjeto(), QStringLiteral("[projeto] testes: ")); });
        topo->addWidget(testes);
    }
    auto* fecharBotao = new QToolButton(this);
    fecharBotao->setObjectName(QStringLiteral("fechar"));
    fecharBotao->setIcon(recursos::iconeDaInterface(QStringLiteral("fechar"), c.naSuperficieVariante));
    fecharBotao->setToolTip(idioma::t(QStringLiteral("Fechar")));
    fecharBotao->setAutoRaise(true);
    connect(fecharBotao, &QToolButton::clicked, this, &ProjetoPainel::fechar);
    topo->addWidget(fecharBotao);
    coluna->addLayout(topo);

    const QString onde = _projeto.remoto() ? _projeto.usuario + u'@' + _projeto.host + u':' + _projeto.caminho
                                           : _projeto.caminho;
    auto* caminho = componentes::rotulo(onde, "secundario", this);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setTextInteractionFlags(Qt::TextSelectableByMouse);
    coluna->addWidget(caminho);
    _lugarDaMemoria = new QVBoxLayout;
    _lugarDaMemoria->setContentsMargins(0, 0, 0, 0);
    coluna->addLayout(_lugarDaMemoria);

    _estado = componentes::rotulo(idioma::t(QStringLiteral("Carregando…")), "secundario", this);
    _estado->setObjectName(QStringLiteral("estado"));
    _estado->setWordWrap(true);
    coluna->addWidget(_estado);

    _montarCorpo(coluna);
    // A folder folds or unfolds on a click; a file opens in the editor on a click, a
    // double-click or Enter.
    connect(_lista, &QListView::clicked, this, [this](const QModelIndex& item) {
        const QString caminho = item.data(modelo_da_arvore::caminho).toString();
        if (caminho.isEmpty()) return;
        if (item.data(modelo_da_arvore::pasta).toBool())
            assincrono::soltar(alternarPasta(caminho), QStringLiteral("[projeto] pasta: "));
        else
            assincrono::soltar(editarArquivo(caminho), QStringLiteral("[projeto] editar: "));
    });
    connect(_lista, &QListView::activated, this, [this](const QModelIndex& item) {
        // A click already acted: only Enter (and a double-click's second press) come here.
        if (item.data(modelo_da_arvore::pasta).toBool()) return;
        const QString caminho = item.data(modelo_da_arvore::caminho).toString();
        if (caminho.isEmpty()) return;
        if (_edicao->caminho() == QDir::cleanPath(caminho)) return;
        assincrono::soltar(editarArquivo(caminho), QStringLiteral("[projeto] editar: "));
    });
    connect(_lista, &QListView::customContextMenuRequested, this, [this](const QPoint& ponto) {
        const QModelIndex item = _lista->indexAt(ponto);
        if (item.isValid() && !item.data(modelo_da_arvore::caminho).toString().isEmpty())
            assincrono::soltar(abrirMenuDaLinha(item, _lista->viewport()->mapToGlobal(ponto)),
                               QStringLiteral("[projeto] menu: "));
    });
    // An SSH project's tree follows its server's connection: dropped, the tree keeps what it
    // read and says how to see the files; back, the root is read again.
    if (_projeto.remoto()) {
        _terminalConectado = _servidorLigado();
        connect(&_servicos.terminais, &Terminais::mudou, this, &ProjetoPainel::_terminalMudou);
    }

    // What a light IDE offers on the chosen file: only for a project on this computer.
    if (!_projeto.remoto() && !_projeto.naRede()) {
        _acoes = new QWidget(this);
        _acoes->setObjectName(QStringLiteral("acoes-do-arquivo"));
        auto* linha = new QHBoxLayout(_acoes);
        linha->setContentsMargins(0, 0, 0, 0);
        linha->setSpacing(tema::espaco::xs);
        auto botao = [this, linha](const char* nome, const QString& icone, const QString& dica) {
            auto* b = componentes::botaoDeIcone(icone, dica, _acoes);
            b->setObjectName(QString::fromLatin1(nome));
            linha->addWidget(b);
            return b;
        };
        _executar = botao("executar", QStringLiteral("play"), idioma::t(QStringLiteral("Executar arquivo")));
        _testar =
            botao("testar", QStringLiteral("check"), idioma::t(QStringLiteral("Rodar testes do arquivo")));
        _diagnosticar =
            botao("diagnosticar", QStringLiteral("buscar"), idioma::t(QStringLiteral("Problemas do código")));
        _editor = botao("editor", QStringLiteral("editar"), idioma::t(QStringLiteral("Abrir no editor")));
        linha->addStretch(1);
        coluna->addWidget(_acoes);
        _problemas = new QListWidget(this);
        _problemas->setObjectName(QStringLiteral("problemas"));
        _problemas->setFrameShape(QFrame::NoFrame);
        _problemas->setWordWrap(true);
        _problemas->setVisible(false);
        coluna->addWidget(_problemas);
        connect(_executar, &QToolButton::clicked, this,
                [this] { assincrono::soltar(executar(false), QStringLiteral("[projeto] executar: ")); });
        connect(_testar, &QToolButton::clicked, this,
                [this] { assincrono::soltar(executar(true), QStringLiteral("[projeto] testar: ")); });
        connect(_diagnosticar, &QToolButton::clicked, this,
                [this] { assincrono::soltar(diagnosticar(), QStringLiteral("[projeto] problemas: ")); });
        connect(_editor, &QToolButton::clicked, this, [this] {
            if (_editores.isEmpty()) return;
            if (_editores.size() == 1) {
                abrirNoEditor(_editores.first());
                return;
            }
            QMenu menu(this);
            menu.setObjectName(QStringLiteral("menu-de-editores"));
            for (const IdeExterna& e : std::as_const(_editores)) {
                // An editor's name as the system gives it: its '&' marks no shortcut key.
                QAction* a = menu.addAction(texto_literal::textoDeBotao(e.nome));
                connect(a, &QAction::triggered, this, [this, e] { abrirNoEditor(e); });
            }
            menu.exec(_editor->mapToGlobal(QPoint(0, _editor->height())));
        });
        connect(_lista->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { _atualizarAcoes(); });
        _atualizarAcoes();
        assincrono::soltar(_detectarEditores(), QStringLiteral("[projeto] editores: "));
    }
    coluna->addStretch();

    assincrono::soltar(_carregar(), QStringLiteral("[projeto] listar: "));
}

int ProjetoPainel::quantidadeDeLinhas() const {
    return _modelo->rowCount();
}

QString ProjetoPainel::arquivoEscolhido() const {
    const QModelIndex item = _lista->currentIndex();
    if (!item.isValid() || item.data(modelo_da_arvore::pasta).toBool()) return {};
    return item.data(modelo_da_arvore::relativo).toString();
}

QModelIndex ProjetoPainel::indiceDe(const QString& caminho) const {
    const int i = _modelo->linhaDe(caminho);
    return i < 0 ? QModelIndex() : _modelo->index(i);
}

void ProjetoPainel::_escolherLinha(const QString& caminho) {
    const QModelIndex i = indiceDe(caminho);
    if (!i.isValid()) return;
    const QSignalBlocker calado(_lista->selectionModel());
    _lista->setCurrentIndex(i);
    _lista->viewport()->update();
}

namespace {

// The strip between the explorer and the editor: each drag step's horizontal distance goes
// to the workbench's explorer width (held to 200..560 and saved).
class DivisorDoExplorador : public QWidget {
public:
    explicit DivisorDoExplorador(std::function<void(double)> arrastar, QWidget* pai)
        : QWidget(pai), _arrastar(std::move(arrastar)) {
        setObjectName(QStringLiteral("divisor-do-explorador"));
        setFixedWidth(8);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(width() / 2, 0, 1, height()), tema::atual().cores().divisor);
    }
    void mousePressEvent(QMouseEvent* e) override { _ultimo = e->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        const double x = e->globalPosition().x();
        const double passo = x - _ultimo;
        _ultimo = x;
        if (passo != 0) _arrastar(passo);
    }

private:
    std::function<void(double)> _arrastar;
    double _ultimo = 0;
};

} // namespace

bool projeto_painel::pastaOcultaNaArvore(const QString& nome) {
    static const QSet<QString> ocultas{
        QStringLiteral(".git"),       QStringLiteral("node_modules"), QStringLiteral("build"),
        QStringLiteral(".dart_tool"), QStringLiteral("__pycache__"),  QStringLiteral(".venv"),
        QStringLiteral("venv"),       QStringLiteral(".gradle"),      QStringLiteral(".idea"),
        QStringLiteral("Pods"),       QStringLiteral("target"),       QStringLiteral(".lumora-trash")};
    return ocultas.contains(nome);
}

void ProjetoPainel::_montarCorpo(QVBoxLayout* coluna) {
    const tema::Cores& c = tema::atual().cores();
    // The error screen: it takes the explorer's place until the root is read again.
    _telaDeErro = new QWidget(this);
    _telaDeErro->setObjectName(QStringLiteral("tela-de-erro"));
    auto* erro = new QVBoxLayout(_telaDeErro);
    erro->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    erro->setSpacing(tema::espaco::p);
    erro->addStretch(1);
    auto* iconeDoErro =
        componentes::iconeFixo(_projeto.remoto() ? QStringLiteral("nuvem") : QStringLiteral("pastaAusente"),
                               c.naSuperficieVariante, 36);
    iconeDoErro->setAlignment(Qt::AlignCenter);
    erro->addWidget(iconeDoErro, 0, Qt::AlignHCenter);
    _tituloDoErro =
        componentes::textoSimples(idioma::t(_projeto.remoto() ? QStringLiteral("Sem sessão neste servidor")
                                                              : QStringLiteral("Não deu para abrir a pasta")),
                                  tema::Papel::tituloDeLista, c.naSuperficie, true);
    _tituloDoErro->setObjectName(QStringLiteral("titulo-do-erro"));
    _tituloDoErro->setAlignment(Qt::AlignCenter);
    erro->addWidget(_tituloDoErro);
    // The reason comes from the registry or the server: plain text.
    _detalheDoErro = componentes::textoSimples(QString(), tema::Papel::corpo, c.naSuperficieVariante);
    _detalheDoErro->setObjectName(QStringLiteral("detalhe-do-erro"));
    _detalheDoErro->setAlignment(Qt::AlignCenter);
    _detalheDoErro->setWordWrap(true);
    erro->addWidget(_detalheDoErro);
    auto* deNovo = new QToolButton(_telaDeErro);
    deNovo->setObjectName(QStringLiteral("tentar-de-novo"));
    deNovo->setText(idioma::t(QStringLiteral("Tentar de novo")));
    deNovo->setIcon(recursos::iconeDaInterface(QStringLiteral("atualizar"), c.primaria));
    deNovo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    deNovo->setAutoRaise(true);
    connect(deNovo, &QToolButton::clicked, this,
            [this] { assincrono::soltar(recarregarRaiz(), QStringLiteral("[projeto] listar: ")); });
    erro->addWidget(deNovo, 0, Qt::AlignHCenter);
    erro->addStretch(2);
    _telaDeErro->setVisible(false);
    coluna->addWidget(_telaDeErro, 1);

    _corpo = new QWidget(this);
    _corpo->setObjectName(QStringLiteral("corpo-do-projeto"));
    auto* linha = new QHBoxLayout(_corpo);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    _explorador = new QWidget(_corpo);
    _explorador->setObjectName(QStringLiteral("explorador"));
    auto* arvore = new QVBoxLayout(_explorador);
    arvore->setContentsMargins(0, 0, 0, 0);
    arvore->setSpacing(tema::espaco::xs);
    _filtro = new QLineEdit(_explorador);
    _filtro->setObjectName(QStringLiteral("filtro-do-explorador"));
    _filtro->setPlaceholderText(idioma::t(QStringLiteral("Filtrar arquivos")));
    _filtro->addAction(recursos::iconeDaInterface(QStringLiteral("buscar"), c.naSuperficieVariante),
                       QLineEdit::LeadingPosition);
    QAction* limpar =
        _filtro->addAction(recursos::iconeDaInterface(QStringLiteral("fechar"), c.naSuperficieVariante),
                           QLineEdit::TrailingPosition);
    limpar->setObjectName(QStringLiteral("limpar-filtro"));
    limpar->setToolTip(idioma::t(QStringLiteral("Limpar filtro")));
    limpar->setVisible(false);
    connect(limpar, &QAction::triggered, _filtro, &QLineEdit::clear);
    connect(_filtro, &QLineEdit::textChanged, this, [this, limpar](const QString& texto) {
        // Only spaces count as no filter.
        limpar->setVisible(!texto.trimmed().isEmpty());
        _filtrar();
    });
    arvore->addWidget(_filtro);
    _lista = new QListView(_explorador);
    _lista->setObjectName(QStringLiteral("arquivos"));
    _lista->setFrameShape(QFrame::NoFrame);
    _lista->setVisible(false);
    _modelo = new ModeloDaArvore([this](const QString& c) { return _relativo(c); }, this);
    _lista->setModel(_modelo);
    _lista->setUniformItemSizes(true);
    _lista->setSelectionMode(QAbstractItemView::SingleSelection);
    _lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _lista->setItemDelegate(new RecuoDaArvore(_lista));
    // The rows look as the program's other lists do (the theme styles those by their kind).
    const auto estilizarLista = [this] {
        const tema::Cores& cores = tema::atual().cores();
        _lista->setStyleSheet(
            QStringLiteral("QListView#arquivos { background: transparent; border: none; }"
                           "QListView#arquivos::item { padding: %1px; border-radius: %2px; }"
                           "QListView#arquivos::item:selected { background: %3; color: %4; }")
                .arg(tema::espaco::p)
                .arg(tema::raio::pequeno)
                .arg(tema::css(cores.containerPrimario), tema::css(cores.naContainerPrimario)));
        _modelo->recolorir();
    };
    estilizarLista();
    connect(&_servicos.avisos, &tema::Avisos::mudou, _modelo, estilizarLista);
    _lista->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows are dragged onto folders (or the root) to move them; files of the system are dropped
    // in to be added at the root.
    _lista->viewport()->setAcceptDrops(true);
    _lista->viewport()->installEventFilter(this);
    _lista->installEventFilter(this);
    arvore->addWidget(_lista, 1);
    _vazio = componentes::textoSimples(QString(), tema::Papel::corpo, c.naSuperficieVariante);
    _vazio->setObjectName(QStringLiteral("arvore-vazia"));
    _vazio->setAlignment(Qt::AlignCenter);
    _vazio->setWordWrap(true);
    _vazio->setVisible(false);
    arvore->addWidget(_vazio, 1);
    linha->addWidget(_explorador, 1);
    QPointer<ProjetoPainel> eu = this;
    _divisor = new DivisorDoExplorador(
        [eu, &area = _servicos.area](double passo) {
            area.redimensionarExplorador(passo);
            if (eu) eu->_disporCorpo();
        },
        _corpo);
    _divisor->setVisible(false);
    linha->addWidget(_divisor);
    _edicao = new EditorDeArquivo(
        _projeto, _conversaId,
        [eu](QString pasta) {
            if (eu) assincrono::soltar(eu->navegarParaPasta(pasta), QStringLiteral("[projeto] pasta: "));
        },
        _corpo, _servicos.permissoes, _servicos.avisos);
    _edicao->setVisible(false);
    // "Abrir em" on the path bar: the code editors of this computer, for a folder that is here.
    if (projeto_painel::podeAbrirEmIde(_projeto, _servicos.projetos))
        _edicao->definirAbrirEmIde([eu](QWidget* ancora) {
            if (eu) assincrono::soltar(eu->abrirEmIde(ancora), QStringLiteral("[projeto] abrir em: "));
        });
    // A page open in the editor is tried out with its unsaved text.
    _edicao->definirTestar([eu](DestinoPrevia destino, QWidget* ancora) {
        if (eu) assincrono::soltar(eu->testarArquivo(destino, ancora), QStringLiteral("[projeto] testar: "));
    });
    // The problems of the open file: only a project of this computer is analysed.
    if (!_projeto.remoto() && !_projeto.naRede())
        _edicao->definirAnalisarProblemas([eu] {
            if (eu) assincrono::soltar(eu->analisarProblemas(), QStringLiteral("[projeto] problemas: "));
        });
    linha->addWidget(_edicao, 1);
    connect(_edicao, &EditorDeArquivo::abriu, this, [this](const QString& caminho) {
        // The tree's row of the open file is the chosen one.
        _escolherLinha(caminho);
        _disporCorpo();
    });
    connect(_edicao, &EditorDeArquivo::fechou, this, &ProjetoPainel::_disporCorpo);
    _corpo->installEventFilter(this);
    coluna->addWidget(_corpo, 1);
}

bool ProjetoPainel::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == _corpo && evento->type() == QEvent::Resize) _disporCorpo();
    if (_lista && objeto == _lista->viewport() && _filtroDoArrasto(evento)) return true;
    // The Menu key, or Shift+F10, opens the chosen row's menu at the row's centre.
    if (_lista && objeto == _lista && evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        const bool menu = tecla->key() == Qt::Key_Menu ||
                          (tecla->key() == Qt::Key_F10 && tecla->modifiers() == Qt::ShiftModifier);
        const QModelIndex item = _lista->currentIndex();
        if (menu && item.isValid() && !item.data(modelo_da_arvore::caminho).toString().isEmpty()) {
            const QPoint centro = _lista->visualRect(item).center();
            assincrono::soltar(abrirMenuDaLinha(item, _lista->viewport()->mapToGlobal(centro)),
                               QStringLiteral("[projeto] menu: "));
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

void ProjetoPainel::_disporCorpo() {
    const bool editando = _edicao->aberto();
    const bool erro = !_erro.isEmpty() && !editando;
    _telaDeErro->setVisible(erro);
    _corpo->setVisible(!erro);
    if (erro) _estado->setVisible(false);
    const int largura = _corpo->width();
    const bool lado = editando && largura >= editor_de_arquivo::kLarguraLadoALado;
    _edicao->setVisible(editando);
    _divisor->setVisible(lado);
    _explorador->setVisible(!editando || lado);
    auto* linha = static_cast<QHBoxLayout*>(_corpo->layout());
    if (lado) {
        _explorador->setFixedWidth(
            editor_de_arquivo::larguraDoExplorador(_servicos.area.larguraDoExplorador(), largura));
        linha->setStretchFactor(_explorador, 0);
    } else {
        _explorador->setMinimumWidth(0);
        _explorador->setMaximumWidth(QWIDGETSIZE_MAX);
        linha->setStretchFactor(_explorador, 1);
    }
}

void ProjetoPainel::_mostrarErro(const QString& texto) {
    _erro = texto;
    _detalheDoErro->setText(texto);
    if (!texto.isEmpty()) {
        // The reason stays readable where the panel's state line was (tests and the log).
        _estado->setText(texto);
    }
    _disporCorpo();
}

QCoro::Task<> ProjetoPainel::editarArquivo(QString caminho) {
    QPointer<ProjetoPainel> eu = this;
    const bool abriu = co_await _edicao->abrir(caminho);
    if (!eu) co_return;
    _disporCorpo();
    if (abriu) Q_EMIT arquivoEditado(QDir::cleanPath(caminho));
}

QCoro::Task<> ProjetoPainel::navegarParaPasta(QString pasta) {
    QPointer<ProjetoPainel> eu = this;
    const bool fechar = _corpo->width() < editor_de_arquivo::kLarguraLadoALado;
    if (fechar && !co_await _edicao->podeFechar()) co_return;
    if (!eu) co_return;
    const QStringList cadeia =
        projeto_painel::ancestraisDaPasta(QDir::cleanPath(_projeto.caminho), QDir::cleanPath(pasta));
    for (const QString& p : cadeia)
        if (!_expandidas.contains(p) && p != QDir::cleanPath(_projeto.caminho)) _expandidas << p;
    {
        const QSignalBlocker calado(_filtro);
        _filtro->clear();
    }
    if (fechar) _edicao->limpar();
    // Each level not listed yet, root first, one after the other.
    for (const QString& p : cadeia) {
        if (_filhos.contains(p)) continue;
        QString falha;
        QList<arquivos_do_projeto::ItemArquivo> itens;
        try {
            itens = co_await _listar(p);
        } catch (const ErroDeEstado& e) {
            falha = e.mensagem();
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
        }
        if (!eu) co_return;
        if (!falha.isEmpty()) {
            _expandidas.removeAll(p);
            _mostrarErro(idioma::t(semExcecao(falha)));
            co_return;
        }
        _filhos.insert(p, itens);
    }
    _desenhar();
    if (const QModelIndex i = indiceDe(pasta); i.isValid()) _lista->setCurrentIndex(i);
    _disporCorpo();
}

void ProjetoPainel::_mostrarEstado(const QString& texto) {
    _estado->setText(texto);
    _estado->setVisible(!texto.isEmpty());
}

void ProjetoPainel::_atualizarAcoes() {
    if (!_acoes) return;
    const QString arquivo = arquivoEscolhido();
    _executar->setEnabled(observacao_ide::comandoContextualDoArquivo(arquivo, false).has_value());
    _testar->setEnabled(observacao_ide::comandoContextualDoArquivo(arquivo, true).has_value());
    _diagnosticar->setEnabled(!arquivo.isEmpty());
    _editor->setEnabled(!_editores.isEmpty());
    _editor->setToolTip(_editores.isEmpty() ? idioma::t(QStringLiteral("Nenhum editor de código encontrado"))
                                            : idioma::t(QStringLiteral("Abrir no editor")));
}

void ProjetoPainel::definirEditoresParaTeste(QList<IdeExterna> editores) {
    _editores = std::move(editores);
    _atualizarAcoes();
}

namespace {
int deteccoes = 0;
}

int ProjetoPainel::deteccoesEmCurso() {
    return deteccoes;
}

QCoro::Task<> ProjetoPainel::_detectarEditores() {
    QPointer<ProjetoPainel> self(this);
    ++deteccoes;
    const QList<IdeExterna> achados = co_await IdeExternas::detectar();
    --deteccoes;
    if (!self || !_editores.isEmpty()) co_return;
    _editores = achados;
    _atualizarAcoes();
}

QCoro::Task<> ProjetoPainel::executar(bool comoTeste) {
    QPointer<ProjetoPainel> self(this);
    const QString arquivo = arquivoEscolhido();
    const std::optional<QString> comando = observacao_ide::comandoContextualDoArquivo(arquivo, comoTeste);
    if (!comando) co_return;
    OpcoesDoComando opcoes;
    opcoes.pasta = _projeto.caminho;
    // An SSH project's file runs on its server, over the live connection to it.
    if (_projeto.remoto()) opcoes.ssh = DestinoSsh{_projeto.host, _projeto.usuario, _projeto.porta};
    // The person pressed it: only a door set to refuse stops it.
    opcoes.porIA = false;
    const Zona zona;
    const QString titulo = *comando;
    try {
        const Tarefa t = co_await _servicos.tarefas.iniciar(zona, *comando, QString(), titulo, opcoes);
        if (!self) co_return;
        _mostrarEstado(idioma::t(QStringLiteral("Rodando em segundo plano")) + QStringLiteral(": ") +
                       *comando);
        Q_EMIT tarefaIniciada(t.id);
    } catch (const ErroDeEstado& e) {
        if (self) _mostrarEstado(e.mensagem());
    } catch (const std::exception& e) {
        if (self) _mostrarEstado(idioma::t(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<> ProjetoPainel::diagnosticar() {
    QPointer<ProjetoPainel> self(this);
    const QString arquivo = arquivoEscolhido();
    if (arquivo.isEmpty()) co_return;
    const QString raiz = _projeto.caminho;
    Lsp& lsp = _servicos.lsp;
    if (!lsp.descobrir(QDir(raiz).filePath(arquivo))) {
        _problemas->clear();
        _problemas->setVisible(false);
        _mostrarEstado(lsp.mensagemIndisponivel(QDir(raiz).filePath(arquivo)));
        Q_EMIT diagnosticado();
        co_return;
    }
    _mostrarEstado(idioma::t(QStringLiteral("Procurando problemas…")));
    QString falha;
    ResultadoLsp r;
    try {
        r = co_await lsp.diagnosticar(raiz, arquivo);
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    _problemas->clear();
    if (!falha.isEmpty()) {
        _problemas->setVisible(false);
        _mostrarEstado(falha);
        Q_EMIT diagnosticado();
        co_return;
    }
    const QList<ProblemaCodigo> lista = servicos_desenvolvimento::problemasDoLsp(r.dados, arquivo);
    const tema::Cores& c = tema::atual().cores();
    for (const ProblemaCodigo& p : lista) {
        const bool erro = p.severidade == ProblemaCodigo::Severidade::erro;
        const QString tipo = erro ? idioma::t(QStringLiteral("Erro"))
                             : p.severidade == ProblemaCodigo::Severidade::aviso
                                 ? idioma::t(QStringLiteral("Aviso"))
                                 : idioma::t(QStringLiteral("Nota"));
        // The server's message is outside text: a list item shows it as written.
        auto* item = new QListWidgetItem(tipo + QStringLiteral(" · ") + QString::number(p.linha) + u':' +
                                             QString::number(p.coluna) + QStringLiteral(" · ") + p.mensagem,
                                         _problemas);
        item->setForeground(erro ? c.erro : c.naSuperficie);
    }
    _problemas->setVisible(!lista.isEmpty());
    const QString resumo = lista.isEmpty() ? idioma::t(QStringLiteral("Nenhum problema encontrado"))
                                           : QString::number(lista.size()) + QStringLiteral(" ") +
                                                 idioma::t(QStringLiteral("problema(s)"));
    _mostrarEstado(resumo + QStringLiteral(" (") + r.servidor + u')');
    Q_EMIT diagnosticado();
}

void ProjetoPainel::abrirNoEditor(const IdeExterna& editor) {
    const QString arquivo = arquivoEscolhido();
    const std::optional<QString> alvo =
        arquivo.isEmpty() ? std::nullopt : std::optional(QDir(_projeto.caminho).filePath(arquivo));
    try {
        editor.abrir(alvo, _projeto.caminho);
    } catch (const ErroDeEstado& e) {
        _mostrarEstado(e.mensagem());
    } catch (const std::exception& e) {
        _mostrarEstado(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> ProjetoPainel::_carregar() {
    co_await recarregarRaiz();
}

bool ProjetoPainel::_servidorLigado() const {
    return terminalDoProjeto(_servicos.terminais, _projeto, _conversaId) != nullptr;
}

QString ProjetoPainel::_relativo(const QString& caminho) const {
    const std::optional<QString> relativo =
        nucleo::Cerca::abaixo(_projeto.caminho, caminho, nucleo::grafiaDe(_projeto.caminho));
    if (!relativo) return QDir::cleanPath(caminho);
    return *relativo == u"." ? QString() : *relativo;
}

void ProjetoPainel::_conferirClientes() const {
    // A server's files are reached only through a live connection to that same host, user
    // and port; a paired device's only through its own client.
    if (_projeto.remoto() && !terminalDoProjeto(_servicos.terminais, _projeto, _conversaId))
        throw ErroDeEstado(idioma::t(kConecteOTerminal));
    if (_projeto.naRede() && !_servicos.pastasEmRede.de(_projeto))
        throw ErroDeEstado(idioma::t(kReconecteAPasta));
}

QCoro::Task<QList<arquivos_do_projeto::ItemArquivo>> ProjetoPainel::_listar(QString pasta) {
    const Projeto projeto = _projeto;
    _conferirClientes();
    co_return co_await arquivos_do_projeto::listar(Zona{}, pasta, projeto);
}

QCoro::Task<> ProjetoPainel::recarregarRaiz() {
    std::shared_ptr<bool> vivo = _vivo;
    _carregando = true;
    _filhos.clear();
    _expandidas.clear();
    // The cache is empty again: the folders taken before are prefetched again too.
    _adiantadas.clear();
    _mostrarEstado(idioma::t(QStringLiteral("Carregando…")));
    QList<arquivos_do_projeto::ItemArquivo> itens;
    QString falha;
    try {
        itens = co_await _listar(_projeto.caminho);
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!*vivo) co_return;
    _carregando = false;
    if (!falha.isEmpty()) {
        _modelo->definir({});
        _lista->setVisible(false);
        _mostrarErro(idioma::t(semExcecao(falha)));
        Q_EMIT carregado();
        co_return;
    }
    _mostrarErro(QString());
    _filhos.insert(QDir::cleanPath(_projeto.caminho), itens);
    _desenhar();
    Q_EMIT carregado();
    assincrono::soltar(_adiantarFilhos(itens), QStringLiteral("[projeto] adiantar: "));
}

QCoro::Task<> ProjetoPainel::alternarPasta(QString caminho) {
    std::shared_ptr<bool> vivo = _vivo;
    const QString pasta = QDir::cleanPath(caminho);
    // Without a filter or a name being typed, a folder's rows go in or out by themselves.
    const auto soEla = [this] { return _filtro->text().trimmed().isEmpty() && !_edicaoNaArvore; };
    if (_expandidas.contains(pasta)) {
        _expandidas.removeAll(pasta);
        const int i = _modelo->linhaDe(pasta);
        if (i < 0 || !soEla()) {
            _desenhar();
            co_return;
        }
        modelo_da_arvore::Linha linha = _modelo->linha(i);
        linha.aberta = false;
        _modelo->trocar(i, linha);
        int fim = i + 1;
        while (fim < _modelo->rowCount() && _modelo->linha(fim).profundidade > linha.profundidade)
            ++fim;
        _modelo->remover(i + 1, fim - i - 1);
        _depoisDeMudarLinhas();
        co_return;
    }
    if (!_filhos.contains(pasta)) {
        const QString identidade = _identidadeAtual;
        QList<arquivos_do_projeto::ItemArquivo> itens;
        QString falha;
        try {
            itens = co_await _listar(pasta);
        } catch (const ErroDeEstado& e) {
            falha = e.mensagem();
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
        }
        if (!*vivo || identidade != _identidadeAtual) co_return;
        if (!falha.isEmpty()) {
            // The folder stays folded and the explorer gives way to the error screen until
            // the root is read again.
            _expandidas.removeAll(pasta);
            _mostrarErro(idioma::t(semExcecao(falha)));
            co_return;
        }
        _filhos.insert(pasta, itens);
        assincrono::soltar(_adiantarFilhos(itens), QStringLiteral("[projeto] adiantar: "));
    }
    if (!_expandidas.contains(pasta)) _expandidas << pasta;
    _mostrarEstado(QString());
    const int i = _modelo->linhaDe(pasta);
    if (i < 0 || !soEla() || _modelo->linha(i).aberta) {
        _desenhar();
        co_return;
    }
    modelo_da_arvore::Linha linha = _modelo->linha(i);
    linha.aberta = true;
    _modelo->trocar(i, linha);
    _modelo->inserir(i + 1, modelo_da_arvore::linhas(_estadoDaArvore(), pasta, linha.profundidade + 1));
    _depoisDeMudarLinhas();
}

QCoro::Task<> ProjetoPainel::_adiantarFilhos(QList<arquivos_do_projeto::ItemArquivo> listagem) {
    // Only where a listing costs a round trip: a server or another device.
    if (!_projeto.remoto() && !_projeto.naRede()) co_return;
    std::shared_ptr<bool> vivo = _vivo;
    QStringList candidatas;
    for (const arquivos_do_projeto::ItemArquivo& item : listagem) {
        if (candidatas.size() >= projeto_painel::kMaisAdiantadas) break;
        const QString pasta = QDir::cleanPath(item.caminho);
        // Each folder at most once while the panel lives, even after a root reload.
        if (!item.pasta || _filhos.contains(pasta) || _adiantadas.contains(pasta)) continue;
        _adiantadas.insert(pasta);
        candidatas << pasta;
    }
    const QString identidade = _identidadeAtual;
    ++_adiantando;
    for (const QStringList& grupo : projeto_painel::emGrupos(candidatas)) {
        if (!*vivo || identidade != _identidadeAtual) break;
        // The group's listings run together; the next group waits for all of them.
        std::vector<QCoro::Task<>> emCurso;
        for (const QString& pasta : grupo)
            emCurso.push_back([](ProjetoPainel* eu, std::shared_ptr<bool> vivo, QString pasta,
                                 QString identidade) -> QCoro::Task<> {
                try {
                    QList<arquivos_do_projeto::ItemArquivo> itens = co_await eu->_listar(pasta);
                    // A listing loaded on demand meanwhile is never overwritten.
                    if (*vivo && identidade == eu->_identidadeAtual && !eu->_filhos.contains(pasta))
                        eu->_filhos.insert(pasta, itens);
                } catch (...) {
                    // A prefetch that fails changes nothing: the folder is listed when opened.
                }
            }(this, vivo, pasta, identidade));
        for (QCoro::Task<>& t : emCurso)
            co_await std::move(t);
    }
    if (*vivo) --_adiantando;
}

QCoro::Task<> ProjetoPainel::recarregarArvorePreservando() {
    std::shared_ptr<bool> vivo = _vivo;
    if (_carregando) co_return;
    const QString identidade = _identidadeAtual;
    QStringList caminhos{QDir::cleanPath(_projeto.caminho)};
    caminhos << _expandidas;
    QHash<QString, QList<arquivos_do_projeto::ItemArquivo>> novas;
    try {
        // One after the other: a refresh never floods the server.
        for (const QString& pasta : std::as_const(caminhos)) {
            QList<arquivos_do_projeto::ItemArquivo> itens = co_await _listar(pasta);
            if (!*vivo) co_return;
            novas.insert(pasta, itens);
        }
    } catch (...) {
        // One folder that cannot be read drops the whole refresh: the tree stays as it was.
        co_return;
    }
    if (!*vivo || identidade != _identidadeAtual) co_return;
    for (auto it = novas.cbegin(); it != novas.cend(); ++it)
        _filhos.insert(it.key(), it.value());
    // An expanded folder that is gone is folded.
    _expandidas.removeIf([this](const QString& p) {
        const QString pai = QFileInfo(p).path();
        const auto irmas = _filhos.value(pai);
        return _filhos.contains(pai) &&
               std::none_of(irmas.cbegin(), irmas.cend(), [&p](const arquivos_do_projeto::ItemArquivo& i) {
                   return QDir::cleanPath(i.caminho) == p;
               });
    });
    _desenhar();
    Q_EMIT carregado();
}

void ProjetoPainel::_mudouMissao() {
    QString estado;
    QList<MudancaObservada> mudancas;
    const ConversaAberta& aberta = _aberta;
    if (!_conversaId.isEmpty() && aberta.atual() && aberta.atual()->id == _conversaId) {
        if (const std::optional<ExecucaoDaTarefa> e =
                observacao_ide::execucaoObservadaDaConversa(aberta.mensagens(), _conversaId)) {
            const Json& j = e->toJson();
            if (j.is_object() && j.contains("estado_da_promocao")) estado = json::qs(j["estado_da_promocao"]);
        }
        mudancas = observacao_ide::mudancasObservadasDaConversa(aberta.mensagens(), _conversaId);
    }
    if (mudancas != _mudancas) {
        _mudancas = mudancas;
        // Only the marks change: the rows stay.
        QHash<QString, QString> letras;
        for (const MudancaObservada& m : std::as_const(_mudancas))
            letras.insert(m.caminho, m.tipo == TipoMudancaObservada::adicionada ? QStringLiteral("A")
                                     : m.tipo == TipoMudancaObservada::removida ? QStringLiteral("D")
                                                                                : QStringLiteral("M"));
        _modelo->definirMudancas(letras);
    }
    const QString assinatura = projeto_painel::assinaturaDaMissao(estado, mudancas);
    if (assinatura == _assinatura) return;
    _assinatura = assinatura;
    // Several changes close together cause one refresh, 320 ms after the last.
    _recarga->start();
}

void ProjetoPainel::_terminalMudou() {
    const bool ligado = _servidorLigado();
    if (ligado == _terminalConectado) return;
    _terminalConectado = ligado;
    if (ligado) {
        assincrono::soltar(recarregarRaiz(), QStringLiteral("[projeto] listar: "));
    } else {
        _mostrarEstado(idioma::t(kConecteOTerminal));
    }
}

modelo_da_arvore::Estado ProjetoPainel::_estadoDaArvore() const {
    modelo_da_arvore::Estado e;
    e.raiz = QDir::cleanPath(_projeto.caminho);
    e.filhos = _filhos;
    e.expandidas = QSet<QString>(_expandidas.cbegin(), _expandidas.cend());
    e.filtro = _filtro->text().trimmed().toLower();
    if (_edicaoNaArvore) {
        if (_edicaoNaArvore->item)
            e.renomeando = QDir::cleanPath(_edicaoNaArvore->item->caminho);
        else
            e.criandoEm = _edicaoNaArvore->pasta;
    }
    return e;
}

void ProjetoPainel::_desenhar() {
    // Whatever a filter on its way would show is older than this.
    ++_geracaoDoFiltro;
    _filtrando = false;
    _aplicarLinhas(modelo_da_arvore::linhas(_estadoDaArvore(), _projeto.caminho, 0));
}

void ProjetoPainel::_filtrar() {
    // Worked out on a worker over the listed names: a keystroke over tens of thousands of rows
    // never holds the window, and only the last one typed is shown.
    const quint64 geracao = ++_geracaoDoFiltro;
    _filtrando = true;
    [](QPointer<ProjetoPainel> eu, modelo_da_arvore::Estado estado, QString raiz,
       quint64 geracao) -> QCoro::Task<> {
        QList<modelo_da_arvore::Linha> linhas;
        try {
            linhas = co_await nucleo::executar([estado = std::move(estado), raiz](nucleo::Andamento&) {
                return modelo_da_arvore::linhas(estado, raiz, 0);
            });
        } catch (...) {
            if (eu && geracao == eu->_geracaoDoFiltro) eu->_desenhar();
            co_return;
        }
        if (!eu || geracao != eu->_geracaoDoFiltro) co_return;
        eu->_filtrando = false;
        eu->_aplicarLinhas(std::move(linhas));
    }(this, _estadoDaArvore(), _projeto.caminho, geracao);
}

void ProjetoPainel::_aplicarLinhas(QList<modelo_da_arvore::Linha> linhas) {
    const QString escolhido = _lista->currentIndex().data(modelo_da_arvore::caminho).toString();
    const int rolagem = _lista->verticalScrollBar() ? _lista->verticalScrollBar()->value() : 0;
    _modelo->definir(std::move(linhas));
    if (!escolhido.isEmpty()) _escolherLinha(escolhido);
    _lista->verticalScrollBar()->setValue(rolagem);
    _depoisDeMudarLinhas();
}

void ProjetoPainel::_depoisDeMudarLinhas() {
    if (_estado->text() == idioma::t(QStringLiteral("Carregando…"))) _mostrarEstado(QString());
    const bool filtrando = !_filtro->text().trimmed().isEmpty();
    const int n = _modelo->rowCount();
    _lista->setVisible(n > 0);
    _vazio->setText(idioma::t(filtrando ? QStringLiteral("Nenhum arquivo corresponde ao filtro.")
                                        : QStringLiteral("Nenhum arquivo encontrado.")));
    _vazio->setVisible(n == 0);
    _montarLinhaDoNome();
    _atualizarAcoes();
}

QCoro::Task<> ProjetoPainel::abrirArquivo(QString caminho) {
    std::shared_ptr<bool> vivo = _vivo;
    const Projeto projeto = _projeto;
    const QString conversa = _conversaId;
    const bool escopo = _escopoConversa;
    Terminais& terminais = _servicos.terminais;
    PastasEmRede& pastas = _servicos.pastasEmRede;
    const QString nome = QFileInfo(caminho).fileName();
    ArquivoVisualizavel arquivo;
    arquivo.nome = nome;
    arquivo.identidadeExplicita = QDir::cleanPath(caminho);
    QString falha;
    try {
        if (!projeto.remoto() && !projeto.naRede()) {
            // Links are followed only while they stay inside the project and the fence.
            arquivo.caminhoLocal = arquivos_do_projeto::confinar(Zona{}, caminho, projeto);
        } else {
            if (projeto.remoto() && !terminalDoProjeto(terminais, projeto, conversa))
                throw ErroDeEstado(idioma::t(kConecteOTerminal));
            if (projeto.naRede() && !pastas.de(projeto))
                throw ErroDeEstado(idioma::t(kReconecteAPasta));
            // A link on the server is followed only while it stays inside the project.
            const arquivos_do_projeto::BytesLimitados lidos = co_await arquivos_do_projeto::lerBytesAte(
                Zona{}, caminho, projeto, false, Documentos::tetoDeTamanho, true);
            if (lidos.grandeDemais)
                throw ErroDeEstado(idioma::t(QStringLiteral("Arquivo grande demais para o visualizador")));
            arquivo.tamanho = lidos.bytes.size();
            const QString extensao = Documentos::extensaoDe(nome);
            const bool documento = Documentos::ehImagemRaster(nome) || extensao == u"pdf" ||
                                   extensao == u"docx" || extensao == u"xlsx" || extensao == u"pptx";
            if (!documento) {
                // A text: shown as decoded UTF-8 (malformed bytes replaced).
                arquivo.conteudo = QString::fromUtf8(lidos.bytes);
                if (arquivo.conteudo.isNull()) arquivo.conteudo = QStringLiteral("");
            } else {
                // A picture or document is shown from a copy in this program's own folder,
                // which only this user can enter, removed once no tab shows it.
                const std::optional<QString> copia = copias_do_visualizador::guardar(lidos.bytes, extensao);
                if (!copia) throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui abrir o arquivo.")));
                arquivo.caminhoLocal = *copia;
            }
        }
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!*vivo) co_return;
    if (!falha.isEmpty()) {
        falha = idioma::t(semExcecao(falha));
        _mostrarEstado(falha);
        Q_EMIT falhaAoAbrir(falha);
        co_return;
    }
    // A panel of no conversation of its own shows the file among the open conversation's tabs.
    std::optional<QString> chave;
    if (escopo)
        chave = conversa;
    else if (const std::optional<Conversation>& aberta = _servicos.conversaAberta.atual())
        chave = aberta->id;
    _servicos.visualizadores.definir(arquivo, chave);
    _servicos.area.mostrarPainelEm(Painel::arquivo);
    Q_EMIT arquivoAberto(caminho);
}

QCoro::Task<> ProjetoPainel::abrirBuscaRapida() {
    QPointer<ProjetoPainel> self(this);
    if (_projeto.remoto() || _projeto.naRede()) co_return;
    const Projeto projeto = _projeto;
    std::optional<MapaDoProjeto> mapa;
    try {
        mapa = co_await _servicos.inteligencia.mapear(projeto);
    } catch (...) {
        mapa.reset();
    }
    if (!self) co_return;
    if (!mapa) {
        _estado->setText(idioma::t(QStringLiteral("O índice deste projeto não está disponível.")));
        _estado->setVisible(true);
        co_return;
    }
    // The map stays as it was while the dialog is open.
    auto* dialogo = new DialogoDeBuscaRapida(*mapa, this);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    const QString raiz = mapa->raiz;
    connect(dialogo, &QDialog::accepted, this, [this, dialogo, raiz] {
        if (!dialogo->escolhido()) return;
        // The chosen file opens in the panel's editor, never in an outside program; a symbol's
        // hit opens it at the symbol.
        const QString caminho = QDir(raiz).filePath(dialogo->escolhido()->caminho);
        assincrono::soltar(
            [](QPointer<ProjetoPainel> eu, QString caminho,
               std::optional<DialogoDeBuscaRapida::Simbolo> simbolo) -> QCoro::Task<> {
                auto abrir = eu->editarArquivo(caminho);
                co_await std::move(abrir);
                if (!eu || !simbolo || !eu->_edicao->aberto() ||
                    eu->_edicao->caminho() != QDir::cleanPath(caminho))
                    co_return;
                eu->_edicao->irParaSimbolo(simbolo->linha, simbolo->nome);
            }(QPointer<ProjetoPainel>(this), caminho, dialogo->simboloEscolhido()),
            QStringLiteral("[projeto] editar: "));
    });
    dialogo->open();
    Q_EMIT buscaRapidaAberta(dialogo);
}

// ---- The project chooser

namespace projeto_painel {

namespace {

std::function<QString(QWidget*)>& seletorDePasta() {
    static std::function<QString(QWidget*)> s;
    return s;
}

// A row of the chooser: an icon, a title and a muted line; the whole row is pressed.
Tocavel* linhaDoSeletor(const QString& nome, const QString& icone, const QString& titulo,
                        const QString& detalhe, bool marcada, std::function<void()> acao) {
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new Tocavel(std::move(acao));
    linha->setObjectName(nome);
    linha->setAccessibleName(titulo);
    linha->setProperty("marcada", marcada);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    h->setSpacing(tema::espaco::m);
    h->addWidget(componentes::iconeFixo(icone, marcada ? c.primaria : c.naSuperficieVariante, 20));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(1);
    QLabel* rotulo = componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie, marcada);
    // By name: the icon before it is a label too.
    rotulo->setObjectName(QStringLiteral("titulo-da-linha"));
    textos->addWidget(rotulo);
    if (!detalhe.isEmpty())
        textos->addWidget(
            componentes::textoSimples(detalhe, tema::Papel::subtituloDeLista, c.naSuperficieVariante));
    h->addLayout(textos, 1);
    if (marcada) h->addWidget(componentes::iconeFixo(QStringLiteral("check"), c.primaria, 18));
    return linha;
}

} // namespace

QString identidade(const std::optional<Projeto>& projeto) {
    if (!projeto) return {};
    const Projeto& p = *projeto;
    const QString caminho = QDir::cleanPath(p.caminho.trimmed());
    if (p.remoto())
        return QStringList{p.onde, p.host.trimmed(), p.usuario.trimmed(), QString::number(p.porta), caminho}
            .join(u'|');
    return QStringList{p.onde, caminho, p.dono.trimmed()}.join(u'|');
}

bool mesmoProjeto(const std::optional<Projeto>& a, const Projeto& b) {
    return a && identidade(a) == identidade(b);
}

bool terminalServeAoProjeto(bool conectado, const QString& host, int porta, const Projeto& projeto,
                            const QString& usuario) {
    return conectado && projeto.remoto() && host == projeto.host && usuario == projeto.usuario &&
           porta == projeto.porta;
}

QList<QStringList> emGrupos(const QStringList& lista) {
    QList<QStringList> grupos;
    for (qsizetype i = 0; i < lista.size(); i += 3)
        grupos << lista.mid(i, 3);
    return grupos;
}

QString assinaturaDaMissao(const QString& estadoDaPromocao, const QList<MudancaObservada>& mudancas) {
    QStringList partes;
    for (const MudancaObservada& m : mudancas) {
        const QString tipo = m.tipo == TipoMudancaObservada::adicionada ? QStringLiteral("adicionada")
                             : m.tipo == TipoMudancaObservada::removida ? QStringLiteral("removida")
                                                                        : QStringLiteral("modificada");
        partes << tipo + u':' + m.caminho;
    }
    return estadoDaPromocao + u'|' + partes.join(u'|');
}

QString nomeDaPastaRemota(const QString& caminho) {
    const QStringList partes = caminho.split(u'/', Qt::SkipEmptyParts);
    return partes.isEmpty() ? caminho : partes.last();
}

void definirSeletorDePastaParaTeste(std::function<QString(QWidget*)> seletor) {
    seletorDePasta() = std::move(seletor);
}

QList<Projeto> projetosDoSeletor(const QList<Projeto>& projetos, FiltroDoSeletorProjeto filtro) {
    QList<Projeto> r;
    for (const Projeto& p : projetos) {
        const bool ssh = p.onde == u"ssh";
        if (filtro == FiltroDoSeletorProjeto::todos || (filtro == FiltroDoSeletorProjeto::remoto) == ssh)
            r << p;
    }
    return r;
}

QString origemDoProjeto(const Projeto& p, const Projetos& projetos) {
    if (p.remoto()) {
        QString texto = QStringLiteral("SSH · ") + p.host;
        if (projeto::hospedadoNaNuvem(p)) texto += QStringLiteral(" · ") + idioma::t(QStringLiteral("Nuvem"));
        return texto;
    }
    if (p.naRede()) return idioma::t(QStringLiteral("Outro aparelho"));
    if (projetos.daquiMesmo(p)) return idioma::t(QStringLiteral("Neste aparelho"));
    if (!p.dono.trimmed().isEmpty()) return p.dono.trimmed();
    return idioma::t(QStringLiteral("Outro aparelho"));
}

bool projetoNoFiltroDaBusca(const Projeto& p, const QString& busca) {
    const QString termo = busca.trimmed().toLower();
    if (termo.isEmpty()) return true;
    const QString texto =
        QStringList{p.nome, p.caminho, p.host, p.usuario, origemDoProjeto(p)}.join(u' ').toLower();
    return texto.contains(termo);
}

QCoro::Task<> escolherProjeto(QWidget* contexto, FiltroDoSeletorProjeto filtro, ServicosDoSeletorDeProjeto s) {
    const qint64 geracao = s.loja.geracaoContaLocal();
    QPointer<QWidget> dono = contexto;
    // Missing folders and archived projects show as they are now (once per account).
    assincrono::soltar(s.projetos.conferirPastas(), QStringLiteral("[projeto] conferir pastas: "));
    const QList<Projeto> projetos = projetosDoSeletor(s.projetos.todos(), filtro);
    const std::optional<Projeto> atual = s.projetos.atual(Zona{});
    const bool naCerca = Permissoes::naCercaDaSinapse(Zona{});
    QList<bool> arquivados;
    for (const Projeto& p : projetos)
        arquivados << s.lista.projetoEstaArquivado(p);
    auto construir = [projetos, atual, filtro, arquivados, naCerca,
                      &registro = s.projetos](largura::Dropdown& dropdown) -> QWidget* {
        QPointer<largura::Dropdown> d = &dropdown;
        auto escolher = [d](QString valor) {
            return [d, valor] {
                if (d) d->fechar(QVariant(valor));
            };
        };
        const tema::Cores& c = tema::atual().cores();
        auto* corpo = new QWidget;
        corpo->setObjectName(QStringLiteral("seletor-de-projeto"));
        auto* coluna = new QVBoxLayout(corpo);
        coluna->setContentsMargins(tema::espaco::xs, tema::espaco::p, tema::espaco::xs, tema::espaco::p);
        coluna->setSpacing(0);
        const bool remoto = filtro == FiltroDoSeletorProjeto::remoto;
        auto* topo = new QHBoxLayout;
        topo->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, tema::espaco::xs);
        topo->setSpacing(tema::espaco::p);
        topo->addWidget(componentes::iconeFixo(remoto ? QStringLiteral("servidor") : QStringLiteral("pasta"),
                                               c.naSuperficieVariante, 18));
        auto* titulo = componentes::rotulo(
            idioma::t(remoto ? QStringLiteral("Selecionar conexão") : QStringLiteral("Selecionar projeto")),
            "legenda");
        titulo->setObjectName(QStringLiteral("titulo-do-seletor"));
        topo->addWidget(titulo, 1);
        auto* contagem = componentes::rotulo(QString(), "legenda");
        contagem->setObjectName(QStringLiteral("contagem-do-seletor"));
        topo->addWidget(contagem);
        coluna->addLayout(topo);
        QLineEdit* busca = nullptr;
        // A search only where the list is long enough to need one.
        if (projetos.size() > 6) {
            busca = new QLineEdit;
            busca->setObjectName(QStringLiteral("busca-do-seletor"));
            busca->setPlaceholderText(idioma::t(QStringLiteral("Pesquisar projetos")));
            busca->setClearButtonEnabled(true);
            auto* margem = new QHBoxLayout;
            margem->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, tema::espaco::p);
            margem->addWidget(busca);
            coluna->addLayout(margem);
            QTimer::singleShot(0, busca, [busca] { busca->setFocus(); });
        }
        coluna->addWidget(componentes::divisor());
        auto* rolagem = new QScrollArea;
        rolagem->setObjectName(QStringLiteral("rolagem-do-seletor"));
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(true);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rolagem->setFixedHeight(0);
        rolagem->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        auto* linhas = new QWidget;
        linhas->setObjectName(QStringLiteral("linhas-do-seletor"));
        linhas->setAttribute(Qt::WA_TranslucentBackground);
        linhas->setStyleSheet(QStringLiteral("QWidget#linhas-do-seletor { background: transparent; }"));
        auto* lista = new QVBoxLayout(linhas);
        lista->setContentsMargins(0, 0, 0, 0);
        lista->setSpacing(0);
        QList<QWidget*> linhasDosProjetos;
        for (int i = 0; i < projetos.size(); ++i) {
            const Projeto& p = projetos.at(i);
            const bool ausente = p.pastaEstado && p.pastaEstado->ausenteDesde.has_value();
            const QString detalhe = ausente ? idioma::t(QStringLiteral("Pasta não encontrada")) +
                                                  QStringLiteral(" · ") + origemDoProjeto(p, registro)
                                            : origemDoProjeto(p, registro);
            // A project whose folder is missing is not opened by a tap; its menu still acts.
            Tocavel* linha = linhaDoSeletor(
                QStringLiteral("projeto-") + p.nome,
                ausente      ? QStringLiteral("pastaAusente")
                : p.remoto() ? QStringLiteral("servidor")
                             : QStringLiteral("pasta"),
                projeto::nomeVisivel(p), detalhe, mesmoProjeto(atual, p),
                ausente ? std::function<void()>([] {})
                        : std::function<void()>(escolher(QStringLiteral("p:") + QString::number(i))));
            linha->setToolTip(componentes::dicaLiteral(
                p.remoto() ? p.usuario + u'@' + p.host + u':' + p.caminho : p.caminho));
            auto* menu =
                componentes::botaoDeIcone(QStringLiteral("pontos"), idioma::t(QStringLiteral("Mais opções")));
            menu->setObjectName(QStringLiteral("acoes-do-projeto"));
            const bool localizavel = p.onde == u"local" && registro.daquiMesmo(p);
            QObject::connect(menu, &QToolButton::clicked, menu, [menu, d, i, localizavel] {
                QMenu opcoes(menu);
                opcoes.setObjectName(QStringLiteral("menu-do-projeto"));
                if (localizavel)
                    opcoes.addAction(idioma::t(QStringLiteral("Localizar…")), menu, [d, i] {
                        if (d) d->fechar(QVariant(QStringLiteral("localizar:") + QString::number(i)));
                    });
                opcoes.addAction(idioma::t(QStringLiteral("Remover da lista")), menu, [d, i] {
                    if (d) d->fechar(QVariant(QStringLiteral("remover:") + QString::number(i)));
                });
                opcoes.exec(menu->mapToGlobal(QPoint(0, menu->height())));
            });
            qobject_cast<QHBoxLayout*>(linha->layout())->addWidget(menu);
            linha->setProperty("indice", i);
            lista->addWidget(linha);
            linhasDosProjetos << linha;
        }
        auto* vazio = linhaDoSeletor(QStringLiteral("nenhum-recente"), QStringLiteral("pasta"), QString(), {},
                                     false, [] {});
        lista->addWidget(vazio);
        lista->addStretch(1);
        rolagem->setWidget(linhas);
        coluna->addWidget(rolagem);
        coluna->addWidget(componentes::divisor());
        auto mostrarArquivados = std::make_shared<bool>(false);
        Tocavel* alternar = nullptr;
        auto aoAlternar = std::make_shared<std::function<void()>>();
        if (arquivados.contains(true)) {
            alternar = linhaDoSeletor(QStringLiteral("alternar-arquivados"), QStringLiteral("caixaArquivo"),
                                      idioma::t(QStringLiteral("Arquivados")), {}, false, [aoAlternar] {
                                          if (*aoAlternar) (*aoAlternar)();
                                      });
            coluna->addWidget(alternar);
        }
        if (filtro != FiltroDoSeletorProjeto::remoto)
            coluna->addWidget(linhaDoSeletor(
                QStringLiteral("pasta-deste-aparelho"), QStringLiteral("pastaNova"),
                idioma::t(QStringLiteral("Novo projeto")), {}, false, escolher(QStringLiteral("local"))));
        if (filtro == FiltroDoSeletorProjeto::todos)
            coluna->addWidget(linhaDoSeletor(QStringLiteral("pasta-de-outro-aparelho"),
                                             QStringLiteral("computador"),
                                             idioma::t(QStringLiteral("Pasta de outro aparelho meu")), {},
                                             false, escolher(QStringLiteral("rede"))));
        if (filtro != FiltroDoSeletorProjeto::local)
            coluna->addWidget(linhaDoSeletor(QStringLiteral("nova-conexao-ssh"), QStringLiteral("servidor"),
                                             idioma::t(QStringLiteral("Nova conexão SSH")), {}, false,
                                             escolher(QStringLiteral("ssh"))));
        if (filtro == FiltroDoSeletorProjeto::todos && !naCerca && atual)
            coluna->addWidget(linhaDoSeletor(QStringLiteral("nenhum-projeto"), QStringLiteral("cancelar"),
                                             idioma::t(QStringLiteral("Trabalhar sem projeto")), {}, false,
                                             escolher(QStringLiteral("nenhum"))));
        // Which rows show: the archived ones only with the switch on, then the search.
        const auto aplicar = [=] {
            const QString termo = busca ? busca->text() : QString();
            int mostrados = 0;
            for (QWidget* linha : linhasDosProjetos) {
                const int i = linha->property("indice").toInt();
                const bool ver = (*mostrarArquivados || !arquivados.at(i)) &&
                                 projetoNoFiltroDaBusca(projetos.at(i), termo);
                linha->setVisible(ver);
                mostrados += ver ? 1 : 0;
            }
            contagem->setText(QString::number(mostrados));
            vazio->setVisible(mostrados == 0);
            if (auto* texto = vazio->findChild<QLabel*>(QStringLiteral("titulo-da-linha")))
                texto->setText(idioma::t(termo.trimmed().isEmpty() ? QStringLiteral("Nenhum projeto recente.")
                                                                   : QStringLiteral("Nada encontrado.")));
            if (alternar)
                if (auto* texto = alternar->findChild<QLabel*>(QStringLiteral("titulo-da-linha")))
                    texto->setText(idioma::t(*mostrarArquivados ? QStringLiteral("Ocultar arquivados")
                                                                : QStringLiteral("Arquivados")));
            // The rows scroll inside the drop-down: they take what its height leaves them.
            linhas->adjustSize();
            const int outros = corpo->layout()->sizeHint().height() - rolagem->maximumHeight();
            rolagem->setFixedHeight(
                std::max(60, std::min(linhas->sizeHint().height(), 410 - 2 * tema::espaco::p - outros)));
            if (d) d->reposicionar();
        };
        if (busca) QObject::connect(busca, &QLineEdit::textChanged, corpo, aplicar);
        *aoAlternar = [mostrarArquivados, aplicar] {
            *mostrarArquivados = !*mostrarArquivados;
            aplicar();
        };
        aplicar();
        return corpo;
    };
    // Named before the await: see core/base/gcc12.h.
    auto aberto = largura::abrirDropdown(contexto, construir, 370, 410);
    const std::optional<QVariant> fim = co_await std::move(aberto);
    if (!fim || s.loja.geracaoContaLocal() != geracao) co_return;
    const QString valor = fim->toString();
    const auto projetoDe = [&projetos](const QString& indice) -> std::optional<Projeto> {
        bool ok = false;
        const int i = indice.toInt(&ok);
        if (!ok || i < 0 || i >= projetos.size()) return std::nullopt;
        return projetos.at(i);
    };
    if (valor.startsWith(u"remover:")) {
        if (const std::optional<Projeto> p = projetoDe(valor.mid(8))) co_await s.lista.esquecerConexao(*p);
        co_return;
    }
    if (valor.startsWith(u"localizar:")) {
        if (const std::optional<Projeto> p = projetoDe(valor.mid(10)); p && dono)
            co_await localizarPastaDoProjeto(dono, *p, s);
        co_return;
    }
    if (valor == u"nenhum") {
        s.projetos.fechar();
    } else if (valor.startsWith(u"p:")) {
        std::optional<Projeto> p = projetoDe(valor.mid(2));
        if (!p || !dono) co_return;
        // A folder of this computer is looked at before it opens: a project whose folder
        // is gone, or cannot be reached now, stays closed with a notice saying which.
        if (p->onde == u"local" && s.projetos.daquiMesmo(*p)) {
            auto conferindo = Projetos::conferirDiretorio(p->caminho);
            const std::optional<bool> existe = co_await std::move(conferindo);
            if (!dono || s.loja.geracaoContaLocal() != geracao) co_return;
            if (!existe || !*existe) {
                AvisoNoTopo::avisarNoTopo(
                    dono, existe ? idioma::t(QStringLiteral("Pasta não encontrada"))
                                 : idioma::t(QStringLiteral("Não foi possível acessar a pasta.")));
                co_return;
            }
        }
        s.projetos.abrir(*p);
    } else if (valor == u"rede") {
        if (!dono) co_return;
        // A folder another of the person's devices shares on the same wi-fi.
        auto procurando = pasta_rede_page::abrirPastaDeOutroAparelho(dono);
        const std::optional<Projeto> novo = co_await std::move(procurando);
        if (!novo || s.loja.geracaoContaLocal() != geracao) co_return;
        s.projetos.abrir(*novo);
    } else if (valor == u"ssh") {
        if (!dono) co_return;
        auto conectando = abrirNovaConexaoSsh(dono, s);
        co_await std::move(conectando);
    } else if (valor == u"local") {
        if (!dono) co_return;
        auto abrindo = abrirNovoProjetoLocal(dono, s);
        co_await std::move(abrindo);
    }
}

QCoro::Task<> localizarPastaDoProjeto(QWidget* contexto, Projeto projeto, ServicosDoSeletorDeProjeto s) {
    ListaDeConversas& lista = s.lista;
    QPointer<QWidget> dono = contexto;
    const QString nome = projeto.nome;
    // Not while work of the project runs in it: a turn would lose its folder mid-way.
    const auto ocupado = [&lista, nome] {
        const auto trabalho = lista.trabalhoDosProjetosNaLista(lista.trabalhoDasConversasNaLista());
        return trabalho.value(nome, TrabalhoNaLista::parado) == TrabalhoNaLista::rodando;
    };
    if (ocupado()) {
        if (dono)
            AvisoNoTopo::avisarNoTopo(
                dono, idioma::t(QStringLiteral("Aguarde o trabalho terminar para localizar a pasta.")));
        co_return;
    }
    const qint64 geracao = s.loja.geracaoContaLocal();
    const QString pasta = seletorDePasta()
                              ? seletorDePasta()(dono)
                              : QFileDialog::getExistingDirectory(dono ? dono->window() : nullptr,
                                                                  idioma::t(QStringLiteral("Localizar…")),
                                                                  QFileInfo(projeto.caminho).path());
    if (pasta.isEmpty() || s.loja.geracaoContaLocal() != geracao || ocupado()) co_return;
    const std::function<bool()> permitido = [&loja = s.loja, geracao, ocupado] {
        return loja.geracaoContaLocal() == geracao && !ocupado();
    };
    co_await s.projetos.localizarPasta(projeto, QDir::cleanPath(pasta), permitido);
}

QCoro::Task<> abrirNovoProjetoLocal(QWidget* contexto, ServicosDoSeletorDeProjeto s) {
    const qint64 geracao = s.loja.geracaoContaLocal();
    QPointer<QWidget> dono = contexto;
    const QString pasta =
        seletorDePasta()
            ? seletorDePasta()(dono)
            : QFileDialog::getExistingDirectory(dono ? dono->window() : nullptr,
                                                idioma::t(QStringLiteral("Escolha a pasta do projeto.")));
    if (pasta.isEmpty() || s.loja.geracaoContaLocal() != geracao) co_return;
    Projeto novo;
    novo.caminho = QDir::cleanPath(pasta);
    novo.nome = QFileInfo(novo.caminho).fileName();
    if (novo.nome.isEmpty()) novo.nome = novo.caminho;
    novo.onde = QStringLiteral("local");
    novo.dono = Projetos::esteAparelho();
    // Another folder with the same name keeps its own entry.
    const QString base = novo.nome;
    for (int n = 2; s.projetos.porNome(novo.nome) &&
                    s.projetos.porNome(novo.nome)->caminho != novo.caminho;
         ++n)
        novo.nome = base + QStringLiteral(" (") + QString::number(n) + u')';
    s.projetos.abrir(novo);
}

QCoro::Task<> abrirNovaConexaoSsh(QWidget* contexto, ServicosDoSeletorDeProjeto s) {
    QPointer<QWidget> dono = contexto;
    if (!dono || !dono->isVisible()) co_return;
    // The open conversation's terminal; without a conversation, the one used without one.
    std::shared_ptr<Terminal> terminal = s.terminais.daConversaAberta();
    if (!terminal) terminal = s.terminais.de();
    auto formulario =
        terminal_view::conectarSsh(dono, terminal, terminal_view::OpcoesDoFormularioSsh{}, s.sessao);
    if (!co_await std::move(formulario)) co_return;
    if (!dono || !terminal->emSsh()) co_return;
    const QString host = terminal->host;
    const QString usuario = terminal->usuario;
    const int porta = terminal->porta;
    const QString chave = terminal->chave;
    // The folder on that server: typed, or picked there (starting at the user's home).
    const QString casa = QStringLiteral("/home/") + usuario;
    auto escolhido = std::make_shared<QString>();
    std::function<QWidget*(largura::Painel&)> construir = [=](largura::Painel& painel) -> QWidget* {
        QPointer<largura::Painel> p(&painel);
        auto* caixa = new QWidget;
        caixa->setObjectName(QStringLiteral("abrir-projeto-no-servidor"));
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        // The user and host come from the server record: plain text.
        auto* titulo = componentes::rotulo(
            idioma::t(QStringLiteral("Abrir projeto em")) + u' ' + usuario + u'@' + host, "tituloDeDialogo");
        titulo->setObjectName(QStringLiteral("titulo"));
        titulo->setTextFormat(Qt::PlainText);
        coluna->addWidget(titulo);
        auto* rotulo = componentes::rotulo(idioma::t(QStringLiteral("Caminho da pasta")), "secundario");
        coluna->addWidget(rotulo);
        auto* linha = new QHBoxLayout;
        linha->setSpacing(tema::espaco::p);
        auto* texto = new QLineEdit(casa);
        texto->setObjectName(QStringLiteral("caminho-da-pasta"));
        rotulo->setBuddy(texto);
        linha->addWidget(texto, 1);
        auto* procurar = componentes::botaoDeIcone(QStringLiteral("pasta"),
                                                   idioma::t(QStringLiteral("Procurar no servidor")));
        procurar->setObjectName(QStringLiteral("procurar-no-servidor"));
        QObject::connect(
            procurar, &QToolButton::clicked, procurar,
            [terminal, texto = QPointer<QLineEdit>(texto), casa, host] {
                const std::shared_ptr<ClienteSsh> cliente = terminal->clienteSsh();
                if (!cliente || !texto) return;
                const QString inicio = texto->text().trimmed().isEmpty() ? casa : texto->text().trimmed();
                auto escolher = [](QPointer<QLineEdit> texto, std::shared_ptr<ClienteSsh> cliente,
                                   QString inicio, QString titulo) -> QCoro::Task<> {
                    auto escolhendo = pasta_remota::escolherPastaRemota(texto, cliente, inicio, titulo);
                    const std::optional<QString> pasta = co_await std::move(escolhendo);
                    if (pasta && texto) texto->setText(*pasta);
                };
                assincrono::soltar(
                    escolher(texto, cliente, inicio, idioma::t(QStringLiteral("Pasta em")) + u' ' + host),
                    QStringLiteral("[projeto] pasta no servidor: "));
            });
        linha->addWidget(procurar);
        coluna->addLayout(linha);
        coluna->addStretch(1);
        auto* botoes = new QHBoxLayout;
        botoes->addStretch(1);
        auto* cancelar = componentes::botao(idioma::t(QStringLiteral("Cancelar")));
        cancelar->setObjectName(QStringLiteral("cancelar"));
        auto* abrir = componentes::botao(idioma::t(QStringLiteral("Abrir")), "preenchido");
        abrir->setObjectName(QStringLiteral("abrir"));
        abrir->setDefault(true);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            if (p) p->fechar(QVariant(false));
        });
        QObject::connect(abrir, &QPushButton::clicked, abrir, [p, escolhido, texto] {
            *escolhido = texto->text();
            if (p) p->fechar(QVariant(true));
        });
        QObject::connect(texto, &QLineEdit::returnPressed, abrir, &QPushButton::click);
        botoes->addWidget(cancelar);
        botoes->addWidget(abrir);
        coluna->addLayout(botoes);
        QTimer::singleShot(0, texto, [texto] { texto->setFocus(); });
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 520;
    opcoes.altura = 250;
    auto perguntando = largura::abrirPainel(dono, std::move(construir), std::move(opcoes));
    const std::optional<QVariant> resposta = co_await std::move(perguntando);
    if (!resposta || !resposta->toBool() || !dono) co_return;
    const QString caminho = escolhido->trimmed();
    if (caminho.isEmpty()) co_return;
    Projeto novo;
    novo.nome = nomeDaPastaRemota(caminho);
    novo.caminho = caminho;
    novo.onde = QStringLiteral("ssh");
    novo.host = host;
    novo.porta = porta;
    novo.usuario = usuario;
    novo.dono = QSysInfo::machineHostName();
    novo.chave = chave;
    s.projetos.abrir(novo);
}

} // namespace projeto_painel

void ProjetoPainel::mostrarIndicadorDeMemoria(QWidget* indicador) {
    indicador->setParent(this);
    _lugarDaMemoria->addWidget(indicador);
}
