#include "ui/agentes_encontrados/agentes_encontrados_page.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/esvaziar.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

const char16_t kAvisoDeReferencia[] =
    u"Referência encontrada. Configure a conexão em Personalizar para usá-la; "
    u"nenhum processo será iniciado pela descoberta.";

// A box with a title and a wrapped subtitle beside it, plain text both.
QCheckBox* linhaDeMarcar(QVBoxLayout* destino, const QString& titulo, const QString& subtitulo, bool marcado,
                         const QString& nome) {
    const tema::Cores& cores = tema::atual().cores();
    auto* linha = new QWidget;
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    h->setSpacing(tema::espaco::m);
    auto* caixa = new QCheckBox;
    caixa->setObjectName(nome);
    caixa->setChecked(marcado);
    caixa->setAccessibleName(titulo);
    h->addWidget(caixa, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    QLabel* t1 = componentes::textoSimples(titulo, tema::Papel::corpo, cores.naSuperficie, true);
    t1->setWordWrap(true);
    textos->addWidget(t1);
    if (!subtitulo.isEmpty()) {
        QLabel* t2 = componentes::textoSimples(subtitulo, tema::Papel::legenda, cores.naSuperficieVariante);
        t2->setWordWrap(true);
        textos->addWidget(t2);
    }
    h->addLayout(textos, 1);
    destino->addWidget(linha);
    return caixa;
}

} // namespace

// ---- Pieces

namespace pagina {

Projeto projetoDaPasta(const QString& pasta, const QString& esteAparelho) {
    Projeto p;
    p.nome = QFileInfo(pasta).fileName() + u" · "_s + descoberta::idDeAgente(u"local"_s, pasta).left(6);
    p.caminho = pasta;
    p.onde = u"local"_s;
    p.porta = 22;
    p.dono = esteAparelho;
    return p;
}

QString subtituloDoProjeto(const Projeto& p) {
    if (!p.remoto()) return u"PC · "_s + p.caminho;
    // Only the two fixed labels are this program's texts; a device's name is shown as it is.
    const QString host = projeto::hostRotulo(p);
    const QString rotulo = host == u"Nuvem"           ? idioma::t(u"Nuvem"_s)
                           : host == u"Este aparelho" ? idioma::t(u"Este aparelho"_s)
                                                      : host;
    return u"VPS · "_s + rotulo + u" · "_s + p.caminho;
}

QCoro::Task<std::optional<bool>> revisarAgenteEncontrado(QWidget* contexto, QString nome, QString regras,
                                                         bool referencia) {
    QPointer<DialogoDoAgenteEncontrado> dialogo =
        new DialogoDoAgenteEncontrado(nome, regras, referencia, contexto ? contexto->window() : nullptr);
    dialogo->setAttribute(Qt::WA_DeleteOnClose, false);
    dialogo->open();
    co_await qCoro(dialogo.data(), &QDialog::finished);
    if (!dialogo) co_return std::nullopt;
    const std::optional<bool> escolha = dialogo->escolha();
    dialogo->deleteLater();
    co_return escolha;
}

QCoro::Task<> abrirPerfilEncontrado(QWidget* contexto, PerfilAgente perfil, ServicosDosEncontrados servicos) {
    QPointer<QWidget> tela(contexto);
    const auto revisar =
        servicos.revisar ? servicos.revisar : [](QWidget* c, QString n, QString r, bool ref) {
            return revisarAgenteEncontrado(c, n, r, ref);
        };
    const std::optional<bool> sim = co_await revisar(contexto, perfil.nome, perfil.systemPrompt, false);
    if (!sim.value_or(false) || !tela) co_return;
    bool ok = true;
    try {
        co_await servico::usarPerfilEncontrado(servicos.uso, perfil);
    } catch (...) {
        ok = false;
    }
    if (!tela) co_return;
    if (ok) {
        if (servicos.fecharTelas) servicos.fecharTelas(tela.data());
    } else {
        AvisoNoTopo::avisarNoTopo(tela.data(), t(kErroDoDestino));
    }
}

} // namespace pagina

// ---- The review dialog

DialogoDoAgenteEncontrado::DialogoDoAgenteEncontrado(const QString& nome, const QString& regras,
                                                     bool referencia, QWidget* pai)
    : QDialog(pai) {
    setObjectName(u"revisao-agente-encontrado"_s);
    setWindowTitle(nome);
    setModal(true);
    const tema::Cores& cores = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::m);
    coluna->setSpacing(tema::espaco::m);
    QLabel* titulo = componentes::textoSimples(nome, tema::Papel::tituloDeLista, cores.naSuperficie, true);
    titulo->setObjectName(u"titulo"_s);
    titulo->setWordWrap(true);
    coluna->addWidget(titulo);
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* miolo = new QWidget;
    auto* dentro = new QVBoxLayout(miolo);
    dentro->setContentsMargins(0, 0, tema::espaco::p, 0);
    dentro->setSpacing(tema::espaco::m);
    QLabel* aviso = componentes::textoSimples(
        referencia
            ? t(kAvisoDeReferencia)
            : t(u"Confira as regras antes de continuar. Usar salva um perfil neste aparelho e inclui estas "
                u"regras e a localização na nova conversa sincronizada. Ao enviar uma mensagem, o modelo "
                u"escolhido recebe o contexto. As permissões do Lumora continuam valendo."),
        tema::Papel::corpo, cores.naSuperficieVariante);
    aviso->setObjectName(u"aviso"_s);
    aviso->setWordWrap(true);
    dentro->addWidget(aviso);
    QLabel* texto =
        componentes::textoSimples(regras.isEmpty() ? t(u"Sem regras de texto nesta fonte.") : regras,
                                  tema::Papel::legenda, cores.naSuperficie);
    texto->setObjectName(u"regras"_s);
    texto->setWordWrap(true);
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    dentro->addWidget(texto);
    dentro->addStretch(1);
    // The rules read on the dialog's own background, not in a box of the scroll area's colour.
    miolo->setObjectName(u"revisao-miolo"_s);
    miolo->setStyleSheet(u"#revisao-miolo { background: transparent; }"_s);
    rolagem->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    rolagem->viewport()->setAutoFillBackground(false);
    rolagem->setWidget(miolo);
    coluna->addWidget(rolagem, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    QPushButton* cancelar = componentes::botao(t(u"Cancelar"));
    cancelar->setObjectName(u"revisao-cancelar"_s);
    connect(cancelar, &QPushButton::clicked, this, [this] {
        _escolha = false;
        reject();
    });
    botoes->addWidget(cancelar);
    if (!referencia) {
        QPushButton* usar = componentes::botao(t(u"Usar este agente"), "preenchido");
        usar->setObjectName(u"revisao-usar"_s);
        connect(usar, &QPushButton::clicked, this, [this] {
            _escolha = true;
            accept();
        });
        botoes->addWidget(usar);
    }
    coluna->addLayout(botoes);
    setFixedWidth(650);
    // As tall as the rules need, up to 560; longer rules scroll.
    miolo->setFixedWidth(650 - 2 * tema::espaco::g - tema::espaco::p);
    const int conteudo = miolo->heightForWidth(miolo->width()) > 0 ? miolo->heightForWidth(miolo->width())
                                                                   : miolo->sizeHint().height();
    miolo->setMinimumWidth(0);
    miolo->setMaximumWidth(QWIDGETSIZE_MAX);
    resize(650, qBound(240, conteudo + titulo->sizeHint().height() + 120, 560));
}

// ---- The page

AgentesEncontradosPage::AgentesEncontradosPage(ServicosDosEncontrados servicos, QWidget* pai)
    : QWidget(pai), _s(std::move(servicos)), _busca(std::make_shared<BuscaDeAgentes>(_s.busca)) {
    setObjectName(u"agentes-encontrados-page"_s);
    _conta = _contaAtual();
    const tema::Cores& cores = tema::atual().cores();
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->setSpacing(0);
    QLabel* tituloDaBarra = nullptr;
    fora->addWidget(componentes::barraDePagina(Navegador::botaoVoltar(this), t(u"Agentes encontrados"), {},
                                               &tituloDaBarra));
    if (tituloDaBarra) tituloDaBarra->setWordWrap(false);
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna, 900);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fora->addWidget(rolagem, 1);
    coluna->setSpacing(tema::espaco::p);

    coluna->addWidget(componentes::textoSimples(t(u"Escolha onde procurar"), tema::Papel::tituloDeLista,
                                                cores.naSuperficie, true));
    QLabel* explica = componentes::textoSimples(
        t(u"Busca somente de leitura. As regras ficam neste aparelho até você escolher Usar este agente."),
        tema::Papel::corpo, cores.naSuperficieVariante);
    explica->setWordWrap(true);
    coluna->addWidget(explica);

    // What will be read: closed at first.
    auto* previa = new QWidget;
    previa->setObjectName(u"agentes-previa-fontes"_s);
    auto* pv = new QVBoxLayout(previa);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(tema::espaco::xs);
    auto* abrirPrevia = new QToolButton;
    abrirPrevia->setObjectName(u"agentes-previa-abrir"_s);
    abrirPrevia->setText(t(u"O que será lido"));
    abrirPrevia->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    abrirPrevia->setAutoRaise(true);
    abrirPrevia->setCheckable(true);
    abrirPrevia->setIcon(recursos::iconeDaInterface(u"chevronDireita"_s, cores.naSuperficie));
    pv->addWidget(abrirPrevia);
    auto* corpoPrevia = new QWidget;
    corpoPrevia->setObjectName(u"agentes-previa-corpo"_s);
    auto* cp = new QVBoxLayout(corpoPrevia);
    cp->setContentsMargins(tema::espaco::g, 0, 0, 0);
    QLabel* p1 = componentes::textoSimples(
        t(u"Nas pastas marcadas: AGENTS.md, CLAUDE.md, GEMINI.md, .codex/AGENTS.md, .claude/agents/*.md, "
          u".claude/skills/*/SKILL.md, .codex/skills/*/SKILL.md, .cursor/rules e "
          u".github/copilot-instructions.md. "
          u"Até 4 níveis; sem seguir links."),
        tema::Papel::legenda, cores.naSuperficieVariante);
    p1->setWordWrap(true);
    p1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cp->addWidget(p1);
    QLabel* p2 = componentes::textoSimples(
        t(u"Configurações de ferramentas externas: apenas os nomes cadastrados; comandos, tokens e variáveis "
          u"não "
          u"são importados. Arquivos .env, histórico de conversas e chaves não entram na busca."),
        tema::Papel::legenda, cores.naSuperficieVariante);
    p2->setWordWrap(true);
    cp->addWidget(p2);
    corpoPrevia->hide();
    pv->addWidget(corpoPrevia);
    connect(abrirPrevia, &QToolButton::toggled, this, [abrirPrevia, corpoPrevia](bool aberto) {
        corpoPrevia->setVisible(aberto);
        abrirPrevia->setIcon(recursos::iconeDaInterface(aberto ? u"chevronBaixo"_s : u"chevronDireita"_s,
                                                        tema::atual().cores().naSuperficie));
    });
    coluna->addWidget(previa);

    _listaDeProjetos = new QVBoxLayout;
    _listaDeProjetos->setSpacing(0);
    coluna->addLayout(_listaDeProjetos);
    _escolherPasta = componentes::botao(t(u"Escolher pasta"));
    _escolherPasta->setObjectName(u"agentes-escolher-pasta"_s);
    _escolherPasta->setIcon(recursos::iconeDaInterface(u"pasta"_s, cores.primaria));
    connect(_escolherPasta, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_adicionar(), u"[agentes]"_s); });
    coluna->addWidget(_escolherPasta, 0, Qt::AlignLeft);

    auto* opcoes = new QVBoxLayout;
    opcoes->setSpacing(0);
    _caixaPessoais = linhaDeMarcar(opcoes, t(u"Incluir configurações pessoais"),
                                   t(u"Somente regras e habilidades em ~/.claude e ~/.codex, e nomes nos "
                                     u"arquivos de configuração. No SSH, usa "
                                     u"a pasta pessoal da conexão selecionada."),
                                   _pessoais, u"agentes-pessoais"_s);
    _caixaMcp = linhaDeMarcar(
        opcoes, t(u"Incluir ferramentas externas"),
        t(u"Nomes de .mcp.json, .cursor/mcp.json, .vscode/mcp.json, .codex/config.toml e Claude "
          u"Desktop; catálogo já conectado ao Lumora."),
        _mcp, u"agentes-mcp"_s);
    _caixaServicos = linhaDeMarcar(opcoes, t(u"Incluir serviços da VPS"),
                                   t(u"Somente nomes: serviços em execução, contêineres, /etc/cron.d e "
                                     u"/opt/*/agents. Não lê comandos de "
                                     u"inicialização nem conteúdo de tarefas agendadas."),
                                   _servicos, u"agentes-servicos"_s);
    connect(_caixaPessoais, &QCheckBox::toggled, this, [this](bool v) {
        _pessoais = v;
        _redesenhar();
    });
    connect(_caixaMcp, &QCheckBox::toggled, this, [this](bool v) {
        _mcp = v;
        _redesenhar();
    });
    connect(_caixaServicos, &QCheckBox::toggled, this, [this](bool v) {
        _servicos = v;
        _redesenhar();
    });
    coluna->addLayout(opcoes);

    auto* linhaDoBotao = new QHBoxLayout;
    _escanearBotao = componentes::botao(t(u"Procurar agentes"), "preenchido");
    _escanearBotao->setObjectName(u"agentes-escanear"_s);
    _escanearBotao->setIcon(recursos::iconeDaInterface(u"radar"_s, cores.naPrimaria));
    connect(_escanearBotao, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_escanear(), u"[agentes]"_s); });
    linhaDoBotao->addWidget(_escanearBotao);
    _girador = componentes::girador(18, 2);
    _girador->setObjectName(u"agentes-girador"_s);
    _girador->hide();
    linhaDoBotao->addWidget(_girador);
    linhaDoBotao->addStretch(1);
    coluna->addLayout(linhaDoBotao);

    _linhaDeErro = componentes::textoSimples(QString(), tema::Papel::corpo, cores.erro);
    _linhaDeErro->setObjectName(u"agentes-erro"_s);
    _linhaDeErro->setWordWrap(true);
    coluna->addWidget(_linhaDeErro);
    _avisoParcial = componentes::textoSimples(t(u"Busca parcial: alguma fonte não pôde ser lida ou atingiu o "
                                                u"limite. Escolha pastas menores e confira a "
                                                u"conexão."),
                                              tema::Papel::corpo, cores.naSuperficieVariante);
    _avisoParcial->setObjectName(u"agentes-parcial"_s);
    _avisoParcial->setWordWrap(true);
    coluna->addWidget(_avisoParcial);
    _vazio = componentes::textoSimples(t(u"Nenhum agente encontrado nas fontes escolhidas."),
                                       tema::Papel::corpo, cores.naSuperficieVariante);
    _vazio->setObjectName(u"agentes-vazio"_s);
    _vazio->setWordWrap(true);
    coluna->addWidget(_vazio);
    _cartoes = new QVBoxLayout;
    _cartoes->setSpacing(tema::espaco::p);
    coluna->addLayout(_cartoes);
    coluna->addStretch(1);

    if (_s.ouvirMudancas) _s.ouvirMudancas(this, [this] { _mudou(); });
    _redesenhar();
}

AgentesEncontradosPage::~AgentesEncontradosPage() {
    if (_busca) _busca->cancelar();
}

QString AgentesEncontradosPage::_contaAtual() const {
    const QString dono = _s.busca.contaDasConversas ? _s.busca.contaDasConversas() : QString();
    const QString id = _s.busca.idDaConta ? _s.busca.idDaConta() : QString();
    return dono + u'#' + id;
}

QList<Projeto> AgentesEncontradosPage::_projetos() const {
    QList<Projeto> todos;
    if (_s.projetoAtual)
        if (const std::optional<Projeto> atual = _s.projetoAtual()) todos << *atual;
    if (_s.recentes) todos << _s.recentes();
    if (_s.conhecidos) todos << _s.conhecidos();
    todos << _pastasAdicionadas;
    const QString aqui = _s.busca.esteAparelho ? _s.busca.esteAparelho() : QString();
    QHash<QString, qsizetype> posicao;
    QList<Projeto> saida;
    for (const Projeto& p : todos) {
        if (p.naRede()) continue;
        if (!p.remoto()) {
            const bool deste = p.dono.trimmed().isEmpty() ? projeto::caminhoCompativelComPlataforma(p.caminho)
                                                          : p.dono.trimmed() == aqui;
            if (!deste) continue;
        }
        const QString id = p.identidadeEstavel();
        if (const auto it = posicao.constFind(id); it != posicao.cend()) {
            saida[*it] = p;
            continue;
        }
        posicao.insert(id, saida.size());
        saida << p;
    }
    return saida;
}

void AgentesEncontradosPage::marcar(const QString& identidade, bool marcado) {
    if (marcado)
        _selecionados.insert(identidade);
    else
        _selecionados.remove(identidade);
    _redesenhar();
}

void AgentesEncontradosPage::definirOpcoes(bool pessoais, bool servicos, bool mcp) {
    _caixaPessoais->setChecked(pessoais);
    _caixaServicos->setChecked(servicos);
    _caixaMcp->setChecked(mcp);
}

void AgentesEncontradosPage::_definirOcupado(bool ocupado) {
    _ocupado = ocupado;
    _redesenhar();
    _redesenharCartoes();
}

void AgentesEncontradosPage::_redesenhar() {
    componentes::esvaziar(_listaDeProjetos);
    for (const Projeto& p : _projetos()) {
        const QString id = p.identidadeEstavel();
        const QString titulo = p.apelido.trimmed().isEmpty() ? p.nome : p.apelido;
        QCheckBox* caixa = linhaDeMarcar(_listaDeProjetos, titulo, pagina::subtituloDoProjeto(p),
                                         _selecionados.contains(id), u"agentes-projeto-"_s + id);
        caixa->setEnabled(!_ocupado);
        QPointer<AgentesEncontradosPage> eu(this);
        connect(caixa, &QCheckBox::toggled, this, [eu, id](bool v) {
            // Redrawn after the click has returned: the box itself is rebuilt.
            if (eu)
                QMetaObject::invokeMethod(
                    eu.data(),
                    [eu, id, v] {
                        if (eu) eu->marcar(id, v);
                    },
                    Qt::QueuedConnection);
        });
    }
    _escolherPasta->setEnabled(!_ocupado);
    for (QCheckBox* c : {_caixaPessoais, _caixaMcp, _caixaServicos})
        c->setEnabled(!_ocupado);
    bool algumMarcado = false;
    for (const Projeto& p : _projetos())
        algumMarcado = algumMarcado || _selecionados.contains(p.identidadeEstavel());
    _escanearBotao->setText(_buscou ? t(u"Reescanear") : t(u"Procurar agentes"));
    _escanearBotao->setEnabled(!_ocupado && (algumMarcado || _pessoais || _mcp));
    _escanearBotao->setIcon(
        _ocupado ? QIcon() : recursos::iconeDaInterface(u"radar"_s, tema::atual().cores().naPrimaria));
    _girador->setVisible(_ocupado);
    _linhaDeErro->setText(_erro);
    _linhaDeErro->setVisible(!_erro.isEmpty());
    _avisoParcial->setVisible(_parcial);
    _vazio->setVisible(_buscou && _agentes.isEmpty());
}

void AgentesEncontradosPage::_redesenharCartoes() {
    componentes::esvaziar(_cartoes);
    const tema::Cores& cores = tema::atual().cores();
    QPointer<AgentesEncontradosPage> eu(this);
    for (const AgenteEncontrado& a : _agentes) {
        auto* cartao = new QFrame;
        cartao->setObjectName(u"agente-cartao-"_s + a.id);
        cartao->setProperty("papel", u"cartao"_s);
        auto* c = new QVBoxLayout(cartao);
        c->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
        c->setSpacing(tema::espaco::xs);
        QLabel* nome =
            componentes::textoSimples(a.nome, tema::Papel::tituloDeLista, cores.naSuperficie, true);
        nome->setObjectName(u"nome"_s);
        nome->setWordWrap(true);
        c->addWidget(nome);
        QString origem = a.origem;
        if (a.projeto) origem += u" · "_s + a.projeto->caminho;
        QLabel* linhaOrigem =
            componentes::textoSimples(origem, tema::Papel::legenda, cores.naSuperficieVariante);
        linhaOrigem->setObjectName(u"origem"_s);
        linhaOrigem->setWordWrap(true);
        c->addWidget(linhaOrigem);
        if (!a.detalhe.isEmpty()) {
            QLabel* d =
                componentes::textoSimples(a.detalhe, tema::Papel::legenda, cores.naSuperficieVariante);
            d->setObjectName(u"detalhe"_s);
            d->setWordWrap(true);
            c->addWidget(d);
        }
        if (const QString resumo = a.resumo(); !resumo.isEmpty()) {
            auto* r = new RotuloLimitado(resumo, 4);
            r->setObjectName(u"resumo"_s);
            r->setProperty("papel", u"secundario"_s);
            c->addWidget(r);
        }
        for (const FonteDeRegras& f : a.fontes) {
            QLabel* fonte =
                componentes::textoSimples(f.caminho, tema::Papel::legenda, cores.naSuperficieVariante);
            fonte->setObjectName(u"fonte"_s);
            c->addWidget(fonte);
        }
        if (!a.ferramentas.isEmpty()) {
            QLabel* f = componentes::textoSimples(t(u"Ferramentas") + u": "_s + a.ferramentas.join(u", "_s),
                                                  tema::Papel::legenda, cores.naSuperficieVariante);
            f->setObjectName(u"ferramentas"_s);
            f->setWordWrap(true);
            c->addWidget(f);
        }
        if (a.referencia) {
            QLabel* aviso = componentes::textoSimples(t(kAvisoDeReferencia), tema::Papel::legenda,
                                                      cores.naSuperficieVariante);
            aviso->setObjectName(u"aviso-referencia"_s);
            aviso->setWordWrap(true);
            c->addWidget(aviso);
        }
        QPushButton* botao = componentes::botao(a.referencia ? t(u"Ver referência") : t(u"Usar este agente"),
                                                a.referencia ? nullptr : "preenchido");
        botao->setObjectName(u"agente-usar-"_s + a.id);
        botao->setEnabled(!_ocupado);
        connect(botao, &QPushButton::clicked, this, [eu, a] {
            if (eu) assincrono::soltar(eu->_revisar(a), u"[agentes]"_s);
        });
        c->addWidget(botao, 0, Qt::AlignRight);
        _cartoes->addWidget(cartao);
    }
}

QCoro::Task<> AgentesEncontradosPage::_escanear() {
    if (_ocupado) co_return;
    QPointer<AgentesEncontradosPage> eu(this);
    const QString conta = _conta;
    _erro.clear();
    _agentes.clear();
    _definirOcupado(true);
    QList<Projeto> marcados;
    for (const Projeto& p : _projetos())
        if (_selecionados.contains(p.identidadeEstavel())) marcados << p;
    // Held by this run: the page may replace or drop its search meanwhile.
    std::shared_ptr<BuscaDeAgentes> busca = _busca;
    try {
        const ResultadoDescoberta r = co_await busca->buscar(marcados, _mcp, _pessoais, _servicos);
        if (eu && eu->_contaAtual() == conta && eu->_conta == conta) {
            eu->_agentes = r.agentes;
            eu->_parcial = r.parcial || r.falhas > 0;
            eu->_buscou = true;
        }
    } catch (...) {
        if (eu && eu->_contaAtual() == conta && eu->_conta == conta) eu->_erro = t(pagina::kErroDaBusca);
    }
    if (eu) eu->_definirOcupado(false);
}

QCoro::Task<> AgentesEncontradosPage::_revisar(AgenteEncontrado agente) {
    QPointer<AgentesEncontradosPage> eu(this);
    const QString conta = _contaAtual();
    const auto revisar = _s.revisar ? _s.revisar : [](QWidget* c, QString n, QString r, bool ref) {
        return pagina::revisarAgenteEncontrado(c, n, r, ref);
    };
    const std::optional<bool> sim = co_await revisar(this, agente.nome, agente.regras(), agente.referencia);
    if (!sim.value_or(false) || !eu || eu->_contaAtual() != conta || agente.referencia) co_return;
    eu->_definirOcupado(true);
    ServicosDosEncontrados s = eu->_s;
    bool ok = true;
    bool contaMudou = false;
    try {
        co_await servico::registrarDestinoEncontrado(s.uso, agente);
        if (!eu || eu->_contaAtual() != conta) {
            contaMudou = true;
        } else {
            const QString chave = s.uso.chaveDaConta ? s.uso.chaveDaConta().trimmed().toLower() : QString();
            co_await servico::usarPerfilEncontrado(s.uso, agente.perfil(chave, relogio::agoraMs()));
        }
    } catch (...) {
        ok = false;
    }
    if (!eu) co_return;
    if (contaMudou) {
        eu->_definirOcupado(false);
        co_return;
    }
    if (ok) {
        eu->_definirOcupado(false);
        if (s.fecharTelas) s.fecharTelas(eu.data());
        co_return;
    }
    eu->_erro = t(pagina::kErroDoDestino);
    eu->_definirOcupado(false);
}

QCoro::Task<> AgentesEncontradosPage::_adicionar() {
    if (!_s.escolherPasta) co_return;
    QPointer<AgentesEncontradosPage> eu(this);
    const std::optional<QString> pasta = co_await _s.escolherPasta(this);
    if (!pasta || pasta->isEmpty() || !eu || !eu->isVisible()) co_return;
    const QString aqui = eu->_s.busca.esteAparelho ? eu->_s.busca.esteAparelho() : QString();
    const Projeto p = pagina::projetoDaPasta(QDir::cleanPath(*pasta), aqui);
    eu->_pastasAdicionadas << p;
    eu->_selecionados.insert(p.identidadeEstavel());
    eu->_redesenhar();
}

void AgentesEncontradosPage::_mudou() {
    const QString agora = _contaAtual();
    if (agora != _conta) {
        _busca->cancelar();
        _busca = std::make_shared<BuscaDeAgentes>(_s.busca);
        _conta = agora;
        _agentes.clear();
        _selecionados.clear();
        _pastasAdicionadas.clear();
        _buscou = false;
        _redesenharCartoes();
    }
    _redesenhar();
}
