#include "ui/ajustes/conexoes_page.h"

#include "core/base/assincrono.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/ajustes/chave_na_nuvem_ui.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/conexoes/conexoes_page.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ConexoesPage::ConexoesPage(CofreObsidian& cofre, IntegracaoNavegador& ponte, ServicosDasConexoes servicos,
                           QWidget* pai, Religador& religador)
    : QWidget(pai), _cofre(cofre), _ponte(ponte), _loja(servicos.loja) {
    setObjectName(u"conexoes"_s);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"conexoes-rolagem"_s);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget;
    conteudo->setProperty("papel", u"pagina"_s);
    conteudo->setAttribute(Qt::WA_StyledBackground);
    auto* pilha = new QVBoxLayout(conteudo);
    pilha->setContentsMargins(0, 0, 0, 0);
    pilha->setSpacing(0);
    rolagem->setWidget(conteudo);
    fora->addWidget(rolagem);

    // Every place this device works in (the SSH servers among them): the workspaces centre,
    // embedded under its heading "Conexões", across the page's whole width.
    _central = new ConexoesCentralPage(true, servicos);
    _central->setMinimumHeight(alturaDaCentral);
    pilha->addWidget(_central);
    QVBoxLayout* coluna = nullptr;
    pilha->addWidget(componentes::pagina(coluna));
    coluna->addWidget(componentes::divisor());

    // The SSH keys of the connections made by hand and the account's vault.
    coluna->addWidget(componentes::rotulo(idioma::t(u"Chaves SSH"_s), "tituloDeLista"));
    coluna->addWidget(new InterruptorChaveNaNuvem(religador, nullptr, _loja));
    coluna->addSpacing(tema::espaco::m);

    // The note vault.
    coluna->addWidget(componentes::rotulo(u"Obsidian"_s, "tituloDeLista"));
    coluna->addWidget(componentes::rotulo(
        idioma::t(u"Escolha a pasta do seu cofre de notas. O assistente busca e lê as notas; para gravar, ele pede a sua aprovação."_s),
        "secundario"));
    _estadoDoCofre = componentes::rotulo(QString(), "legenda");
    _estadoDoCofre->setObjectName(u"conexoes-estado-cofre"_s);
    _estadoDoCofre->setWordWrap(true);
    coluna->addWidget(_estadoDoCofre);
    auto* botoesDoCofre = new QHBoxLayout;
    auto* escolher = componentes::botao(idioma::t(u"Escolher pasta"_s));
    escolher->setObjectName(u"conexoes-escolher-cofre"_s);
    connect(escolher, &QPushButton::clicked, this, [this] {
        const QString pasta = QFileDialog::getExistingDirectory(this, idioma::t(u"Escolher pasta"_s), QDir::homePath());
        if (!pasta.isEmpty()) escolherPastaParaTeste(pasta);
    });
    _testarCofre = componentes::botao(idioma::t(u"Testar"_s));
    _testarCofre->setObjectName(u"conexoes-testar-cofre"_s);
    connect(_testarCofre, &QPushButton::clicked, this, &ConexoesPage::testarParaTeste);
    _desconectar = componentes::botao(idioma::t(u"Desconectar"_s));
    _desconectar->setObjectName(u"conexoes-desconectar-cofre"_s);
    connect(_desconectar, &QPushButton::clicked, this, [this] {
        assincrono::soltar(_cofre.desconectar(), u"[obsidian] "_s);
    });
    botoesDoCofre->addWidget(escolher);
    botoesDoCofre->addWidget(_testarCofre);
    botoesDoCofre->addWidget(_desconectar);
    botoesDoCofre->addStretch();
    coluna->addLayout(botoesDoCofre);
    _resultadoDoTeste = componentes::rotulo(QString(), "legenda");
    _resultadoDoTeste->setObjectName(u"conexoes-teste-cofre"_s);
    _resultadoDoTeste->setWordWrap(true);
    coluna->addWidget(_resultadoDoTeste);

    // The browser extension.
    coluna->addSpacing(tema::espaco::m);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Extensão do navegador"_s), "tituloDeLista"));
    coluna->addWidget(componentes::rotulo(
        idioma::t(u"A extensão deixa o assistente ler a aba aberta e agir nela. Cada navegador é pareado uma vez."_s),
        "secundario"));
    _estadoDaPonte = componentes::rotulo(QString(), "legenda");
    _estadoDaPonte->setObjectName(u"conexoes-estado-ponte"_s);
    coluna->addWidget(_estadoDaPonte);
    auto* botoesDaPonte = new QHBoxLayout;
    _ligarPonte = componentes::botao(QString());
    _ligarPonte->setObjectName(u"conexoes-ligar-ponte"_s);
    connect(_ligarPonte, &QPushButton::clicked, this, [this] {
        const bool ligar = !_ponte.ligada();
        assincrono::soltar(
            [](QPointer<ConexoesPage> eu, IntegracaoNavegador* ponte, Store* loja, bool ligar) -> QCoro::Task<> {
                co_await loja->setIntegracaoNavegadorAtiva(ligar);
                if (ligar) co_await ponte->iniciar();
                else co_await ponte->parar();
                if (eu) eu->_atualizarPonte();
            }(this, &_ponte, &_loja, ligar),
            u"[navegador] "_s);
    });
    auto* gerar = componentes::botao(idioma::t(u"Gerar código de pareamento"_s));
    gerar->setObjectName(u"conexoes-gerar-codigo"_s);
    connect(gerar, &QPushButton::clicked, this, [this] {
        _codigo->setText(idioma::t(u"Código: {codigo} (vale por 5 minutos)"_s).replace(u"{codigo}"_s, _ponte.novoCodigoPareamento()));
    });
    botoesDaPonte->addWidget(_ligarPonte);
    botoesDaPonte->addWidget(gerar);
    botoesDaPonte->addStretch();
    coluna->addLayout(botoesDaPonte);
    _codigo = componentes::rotulo(QString(), "tituloDeLista");
    _codigo->setObjectName(u"conexoes-codigo"_s);
    coluna->addWidget(_codigo);
    // Every pending request with its own code: the person confirms the one their browser's
    // extension shows, never simply the first that came.
    _avisoDosPedidos = componentes::rotulo(
        idioma::t(u"Confirme somente o pedido cujo código aparece na extensão do seu navegador."_s),
        "legenda");
    _avisoDosPedidos->setObjectName(u"conexoes-aviso-pedidos"_s);
    _avisoDosPedidos->setWordWrap(true);
    coluna->addWidget(_avisoDosPedidos);
    _pedidos = new QVBoxLayout;
    coluna->addLayout(_pedidos);
    _clientes = new QVBoxLayout;
    coluna->addLayout(_clientes);

    auto* linhaDaPolitica = new QHBoxLayout;
    linhaDaPolitica->addWidget(componentes::rotulo(idioma::t(u"Sites"_s), "secundario"));
    auto* politica = new QComboBox;
    politica->setObjectName(u"conexoes-politica"_s);
    politica->addItem(idioma::t(u"Perguntar em cada site"_s), u"perguntar"_s);
    politica->addItem(idioma::t(u"Todos os sites"_s), u"todos"_s);
    politica->setCurrentIndex(_loja.politicaSitesNavegador() == u"todos"_s ? 1 : 0);
    connect(politica, &QComboBox::currentIndexChanged, this, [this, politica] {
        assincrono::soltar(
            [](IntegracaoNavegador* ponte, Store* loja, QString valor) -> QCoro::Task<> {
                co_await loja->setPoliticaSitesNavegador(valor);
                ponte->sincronizarConfiguracao();
            }(&_ponte, &_loja, politica->currentData().toString()),
            u"[navegador] "_s);
    });
    linhaDaPolitica->addWidget(politica);
    linhaDaPolitica->addStretch();
    coluna->addLayout(linhaDaPolitica);
    coluna->addStretch();

    connect(&_cofre, &CofreObsidian::mudou, this, &ConexoesPage::_atualizarCofre);
    connect(&_ponte, &IntegracaoNavegador::mudou, this, &ConexoesPage::_atualizarPonte);
    _atualizarCofre();
    _atualizarPonte();
}

void ConexoesPage::escolherPastaParaTeste(const QString& pasta) {
    const QString nome = QFileInfo(pasta).fileName();
    assincrono::soltar(_cofre.definir(nome, pasta), u"[obsidian] "_s);
}

void ConexoesPage::testarParaTeste() {
    _resultadoDoTeste->setText(idioma::t(u"Testando…"_s));
    assincrono::soltar(
        [](QPointer<ConexoesPage> eu, CofreObsidian* cofre) -> QCoro::Task<> {
            QString texto;
            try {
                const CofreObsidian::Teste t = co_await cofre->testar();
                texto = idioma::t(u"{notas} nota(s) encontradas."_s).replace(u"{notas}"_s, QString::number(t.notas));
                if (!t.pareceCofre)
                    texto += u' ' + idioma::t(u"Esta pasta não tem a pasta .obsidian: confira se é mesmo o cofre."_s);
            } catch (const ErroDoCofre& e) {
                texto = e.mensagem();
            } catch (const std::exception& e) {
                texto = QString::fromUtf8(e.what());
            }
            if (eu) eu->_resultadoDoTeste->setText(texto);
        }(this, &_cofre),
        u"[obsidian] "_s);
}

void ConexoesPage::_atualizarCofre() {
    const bool ligado = _cofre.configurado();
    _estadoDoCofre->setText(ligado ? idioma::t(u"Conectado: {nome} ({pasta})"_s)
                                         .replace(u"{nome}"_s, _cofre.nome())
                                         .replace(u"{pasta}"_s, _cofre.raiz())
                                   : idioma::t(u"Nenhum cofre conectado."_s));
    _testarCofre->setEnabled(ligado);
    _desconectar->setEnabled(ligado);
    if (!ligado) _resultadoDoTeste->clear();
}

void ConexoesPage::_atualizarPonte() {
    const bool ligada = _ponte.ligada();
    _ligarPonte->setText(ligada ? idioma::t(u"Desligar"_s) : idioma::t(u"Ligar"_s));
    _estadoDaPonte->setText(!ligada ? idioma::t(u"Desligada."_s)
                            : _ponte.conectado() ? idioma::t(u"Ligada, com navegador conectado."_s)
                                                 : idioma::t(u"Ligada, esperando a extensão."_s));
    const QList<PedidoDePareamento> pedidos = _ponte.pedidosDePareamento();
    _avisoDosPedidos->setVisible(!pedidos.isEmpty());
    while (QLayoutItem* item = _pedidos->takeAt(0)) {
        // Hidden at once: a request that was just confirmed never lingers until its row is deleted.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const PedidoDePareamento& p : pedidos) {
        auto* linha = new QWidget;
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        auto* rotulo = componentes::rotulo(idioma::t(u"{navegador} pede para parear com o código {codigo}."_s)
                                               .replace(u"{navegador}"_s, p.navegador)
                                               .replace(u"{codigo}"_s, p.codigo),
                                           "secundario");
        rotulo->setObjectName(u"conexoes-pedido"_s);
        h->addWidget(rotulo, 1);
        auto* confirmar = componentes::botao(idioma::t(u"Confirmar pareamento"_s));
        confirmar->setObjectName(u"conexoes-confirmar"_s);
        const QString codigo = p.codigo;
        connect(confirmar, &QPushButton::clicked, this, [this, codigo] {
            assincrono::soltar(_ponte.confirmarPareamento(codigo), u"[navegador] "_s);
        });
        h->addWidget(confirmar);
        _pedidos->addWidget(linha);
    }
    while (QLayoutItem* item = _clientes->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (const ClienteDoNavegador& c : _ponte.clientes()) {
        auto* linha = new QWidget;
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        const QString aba = c.titulo.value_or(c.url.value_or(QString()));
        auto* rotulo = componentes::rotulo(aba.isEmpty() ? c.nome : c.nome + u" · "_s + aba, "secundario");
        rotulo->setObjectName(u"conexoes-cliente"_s);
        h->addWidget(rotulo, 1);
        auto* revogar = componentes::botao(idioma::t(u"Revogar"_s));
        revogar->setObjectName(u"conexoes-revogar"_s);
        const QString id = c.id;
        connect(revogar, &QPushButton::clicked, this, [this, id] { assincrono::soltar(_ponte.revogar(id), u"[navegador] "_s); });
        h->addWidget(revogar);
        _clientes->addWidget(linha);
    }
}
