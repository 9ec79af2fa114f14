#include "ui/equipe/configuracoes_da_equipe_page.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/gestao_equipe.h"
#include "plataforma/recursos.h"
#include "sync/zu_sync.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/equipe/aba_ajustes_da_equipe.h"
#include "ui/equipe/aba_membros_da_equipe.h"
#include "ui/equipe/abas_da_equipe.h"
#include "ui/equipe/cabecalho_da_equipe.h"
#include "ui/equipe/controles_da_gestao.h"
#include "ui/equipe/criar_equipe.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/logo_da_equipe.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>

using namespace Qt::StringLiterals;

ConfiguracoesDaEquipePage::ConfiguracoesDaEquipePage(EquipeEstado& estado, CaixaDaEquipe& caixa,
                                                     std::optional<QString> equipeId,
                                                     std::optional<QString> convite, QWidget* pai)
    : QWidget(pai), _estado(estado), _caixa(caixa), _equipeId(std::move(equipeId)),
      _convite(std::move(convite)) {
    setObjectName(u"configuracoes-da-equipe"_s);
    _raiz = new QVBoxLayout(this);
    _raiz->setContentsMargins(0, 0, 0, 0);
    _raiz->setSpacing(0);
    connect(&_estado, &EquipeEstado::mudou, this, [this] {
        if (!_carregando) _redesenhar();
    });
    // The head and the invitations carry the theme's colours; the tabs follow on their own.
    gestao_equipe_tela::redesenharNoTema(this, [this] {
        if (!_carregando) _redesenhar();
    });
    _redesenhar();
    _estado.ligar();
    assincrono::soltar(_iniciar(), u"[equipe] ajustes da equipe: "_s);
}

void ConfiguracoesDaEquipePage::_avisar(const QString& texto) {
    if (isVisible()) equipe_page::avisarEquipe(this, texto);
}

QCoro::Task<> ConfiguracoesDaEquipePage::_iniciar() {
    QPointer<ConfiguracoesDaEquipePage> eu(this);
    EquipeEstado* estado = &_estado;
    auto carregando = estado->carregar();
    co_await std::move(carregando);
    if (!eu) co_return;
    if (_equipeId) {
        auto escolhendo = estado->escolher(*_equipeId);
        co_await std::move(escolhendo);
    }
    // A page that went away stops here; one that is only covered now shows its team when it
    // comes back, instead of a progress indicator for good.
    if (!eu) co_return;
    _carregando = false;
    _redesenhar();
    if (_convite) {
        auto abrindo = _abrirConvite(*_convite);
        co_await std::move(abrindo);
    }
}

QCoro::Task<> ConfiguracoesDaEquipePage::_abrirConvite(QString token) {
    QPointer<ConfiguracoesDaEquipePage> eu(this);
    EquipeEstado* estado = &_estado;
    try {
        auto lendo = EquipeApi::pedir("GET", u"/convite"_s, std::nullopt, EquipeApi::kPrazoPadraoMs,
                                      ConsultaDaEquipe{{u"token"_s, token}});
        const Json previa = co_await std::move(lendo);
        if (!eu || !isVisible()) co_return;
        const QString corpo = gestao_equipe::textoDe(previa, "convidado_por") + u' ' +
                              idioma::t(u"convidou você para a equipe"_s) + u" \""_s +
                              gestao_equipe::textoDe(previa, "equipe_nome") + u"\"."_s;
        auto perguntando = dialogos_da_gaveta::perguntar(
            this, idioma::t(u"Convite para a equipe"_s), corpo,
            {{idioma::t(u"Agora não"_s), QVariant(false), u"equipe-recusar-convite"_s},
             {idioma::t(u"Entrar na equipe"_s), QVariant(true), u"equipe-aceitar-convite"_s, true}});
        const std::optional<QVariant> sim = co_await std::move(perguntando);
        if (!sim || !sim->toBool() || !eu) co_return;
        auto aceitando = EquipeApi::pedir("POST", u"/convite/aceitar"_s, Json{{"token", json::js(token)}});
        const Json r = co_await std::move(aceitando);
        auto recarregando = estado->carregar();
        co_await std::move(recarregando);
        auto escolhendo = estado->escolher(gestao_equipe::textoDe(r, "equipe_id"));
        co_await std::move(escolhendo);
        if (eu) _avisar(idioma::t(u"Você entrou na equipe."_s));
    } catch (const std::exception& e) {
        if (eu) _avisar(equipe_page::textoDoErroDaEquipe(e));
    }
}

QCoro::Task<> ConfiguracoesDaEquipePage::_conversaDireta(QString equipeId, QString userId) {
    QPointer<ConfiguracoesDaEquipePage> eu(this);
    CaixaDaEquipe* caixa = &_caixa;
    try {
        auto criando = EquipeApi::pedir("POST", u"/"_s + ZuSync::segmento(equipeId) + u"/salas"_s,
                                        Json{{"tipo", "direta"}, {"com", json::js(userId)}});
        const Json r = co_await std::move(criando);
        caixa->_reiniciar();
        if (!eu || !isVisible()) co_return;
        auto abrindo =
            equipe_page::abrirSalaDaEquipe(this, gestao_equipe::textoDe(r, "id"), equipeId, *caixa);
        co_await std::move(abrindo);
    } catch (const std::exception& e) {
        if (eu) _avisar(equipe_page::textoDoErroDaEquipe(e));
    }
}

QCoro::Task<> ConfiguracoesDaEquipePage::_responderConvite(ConviteEquipe convite, bool aceitar) {
    QPointer<ConfiguracoesDaEquipePage> eu(this);
    EquipeEstado* estado = &_estado;
    try {
        auto respondendo = EquipeApi::pedir("POST", aceitar ? u"/convite/aceitar"_s : u"/convite/recusar"_s,
                                            Json{{"token", json::js(convite.token)}});
        const Json r = co_await std::move(respondendo);
        auto recarregando = estado->carregar();
        co_await std::move(recarregando);
        if (aceitar) {
            auto escolhendo = estado->escolher(gestao_equipe::textoDe(r, "equipe_id"));
            co_await std::move(escolhendo);
        }
    } catch (const std::exception& e) {
        if (eu) _avisar(equipe_page::textoDoErroDaEquipe(e));
    }
}

QCoro::Task<> ConfiguracoesDaEquipePage::_entrarComLink() {
    QPointer<ConfiguracoesDaEquipePage> eu(this);
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = idioma::t(u"Entrar com convite"_s);
    pedido.dica = idioma::t(u"Cole o link do convite"_s);
    pedido.rotuloOk = idioma::t(u"Continuar"_s);
    auto pedindo = dialogos_da_gaveta::pedirTexto(this, pedido);
    const std::optional<QString> t = co_await std::move(pedindo);
    if (!t || t->trimmed().isEmpty() || !eu) co_return;
    auto abrindo = _abrirConvite(gestao_equipe::tokenDoConvite(*t));
    co_await std::move(abrindo);
}

QCoro::Task<> ConfiguracoesDaEquipePage::_novaEquipe() {
    auto abrindo = criar_equipe::abrirCriarEquipe(this, _estado);
    co_await std::move(abrindo);
}

QWidget* ConfiguracoesDaEquipePage::_seletor() {
    const std::optional<ResumoEquipe> ativa = _estado.ativa();
    auto* botao = new QPushButton;
    botao->setObjectName(u"equipe-seletor"_s);
    botao->setToolTip(idioma::t(u"Trocar de equipe"_s));
    botao->setFlat(true);
    botao->setCursor(Qt::PointingHandCursor);
    botao->setStyleSheet(u"QPushButton { border: none; padding: 0; text-align: left; }"_s);
    auto* h = new QHBoxLayout(botao);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    QLabel* nome = componentes::textoSimples(ativa ? ativa->nome : idioma::t(u"Equipe"_s), 16,
                                             tema::atual().cores().naSuperficie, true);
    nome->setObjectName(u"equipe-seletor-nome"_s);
    nome->setMaximumWidth(360);
    nome->setText(nome->fontMetrics().elidedText(nome->text(), Qt::ElideRight, 360));
    h->addWidget(nome);
    h->addWidget(componentes::iconeFixo(u"expandir"_s, tema::atual().cores().naSuperficieVariante, 18));
    botao->setMinimumSize(h->sizeHint());
    QPointer<ConfiguracoesDaEquipePage> eu(this);
    QPointer<QPushButton> b(botao);
    connect(botao, &QPushButton::clicked, this, [eu, b] {
        if (eu && b)
            assincrono::soltar(eu->_abrirSeletor(QPointer<QWidget>(b.data())), u"[equipe] seletor: "_s);
    });
    return botao;
}

QCoro::Task<> ConfiguracoesDaEquipePage::_abrirSeletor(QPointer<QWidget> ancora) {
    QPointer<ConfiguracoesDaEquipePage> eu(this);
    const QList<ResumoEquipe> equipes = _estado.equipes();
    const std::optional<ResumoEquipe> ativa = _estado.ativa();
    const QString ativaId = ativa ? ativa->id : QString();
    std::function<QWidget*(largura::Dropdown&)> construir = [equipes, ativaId](largura::Dropdown& d) {
        const tema::Cores& c = tema::atual().cores();
        auto* caixa = new QWidget;
        caixa->setObjectName(u"equipe-seletor-menu"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::xs, tema::espaco::p, tema::espaco::xs, tema::espaco::p);
        coluna->setSpacing(0);
        QPointer<largura::Dropdown> painel(&d);
        const auto linha = [&](QWidget* conteudo, const QString& valor, const QString& nome) {
            auto* b = new QPushButton;
            b->setObjectName(nome);
            b->setFlat(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(
                u"QPushButton { text-align: left; border: none; border-radius: 8px; padding: 0; }"
                "QPushButton:hover { background: %1; }"_s.arg(c.hover.name(QColor::HexArgb)));
            auto* dentro = new QHBoxLayout(b);
            dentro->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
            dentro->addWidget(conteudo);
            b->setMinimumHeight(dentro->sizeHint().height());
            QObject::connect(b, &QPushButton::clicked, b, [painel, valor] {
                if (painel) painel->fechar(QVariant(valor));
            });
            coluna->addWidget(b);
        };
        if (!equipes.isEmpty()) {
            QLabel* t =
                componentes::textoSimples(idioma::t(u"Suas equipes"_s), 11.5, c.naSuperficieVariante, true);
            t->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, tema::espaco::xs);
            coluna->addWidget(t);
        }
        for (const ResumoEquipe& e : equipes) {
            auto* conteudo = new QWidget;
            conteudo->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* h = new QHBoxLayout(conteudo);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            h->addWidget(new LogoDaEquipe({e.id, e.nome, e.foto, e.cor, {}, 36}));
            auto* v = new QVBoxLayout;
            v->setSpacing(1);
            QLabel* nome = componentes::textoSimples(e.nome, 14, c.naSuperficie, true);
            nome->setObjectName(u"equipe-opcao-nome"_s);
            nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            if (e.id != ativaId) nome->setStyleSheet(nome->styleSheet() + u"font-weight: 600;"_s);
            v->addWidget(nome);
            QLabel* sub = componentes::textoSimples(
                QString::number(e.membros) + u' ' + idioma::t(e.membros == 1 ? u"membro"_s : u"membros"_s) +
                    u" · "_s + gestao_equipe::rotuloDoPapelDaEquipe(e.papel),
                12, c.naSuperficieVariante);
            sub->setObjectName(u"equipe-opcao-resumo"_s);
            v->addWidget(sub);
            h->addLayout(v, 1);
            if (e.naoLidas > 0) {
                QLabel* n = componentes::rotuloDeTexto(QString::number(e.naoLidas));
                n->setObjectName(u"equipe-opcao-nao-lidas"_s);
                n->setStyleSheet(
                    u"QLabel { background: %1; color: %2; border-radius: 9px; padding: 1px 7px; "
                    "font-size: 11px; font-weight: 700; }"_s.arg(c.primaria.name(), c.naPrimaria.name()));
                h->addWidget(n);
            }
            if (e.id == ativaId) h->addWidget(componentes::iconeFixo(u"check"_s, c.primaria, 18));
            linha(conteudo, e.id, u"equipe-opcao-"_s + e.id);
        }
        if (!equipes.isEmpty()) coluna->addWidget(componentes::divisor());
        for (const auto& [valor, rotulo, icone, cor] :
             {std::tuple{u"+nova"_s, idioma::t(u"Nova equipe"_s), u"adicionar"_s, c.primaria},
              std::tuple{u"+link"_s, idioma::t(u"Entrar com convite"_s), u"link"_s,
                         c.naSuperficieVariante}}) {
            auto* conteudo = new QWidget;
            conteudo->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* h = new QHBoxLayout(conteudo);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            h->addWidget(componentes::iconeFixo(icone, cor, 20));
            h->addWidget(componentes::textoSimples(rotulo, 14, c.naSuperficie), 1);
            linha(conteudo, valor, u"equipe-opcao-"_s + valor.mid(1));
        }
        return caixa;
    };
    auto abrindo = largura::abrirDropdown(ancora, std::move(construir), 340, 520);
    const std::optional<QVariant> v = co_await std::move(abrindo);
    if (!v || !eu) co_return;
    const QString valor = v->toString();
    if (valor == u"+nova") {
        auto criando = _novaEquipe();
        co_await std::move(criando);
    } else if (valor == u"+link") {
        auto entrando = _entrarComLink();
        co_await std::move(entrando);
    } else {
        auto escolhendo = _estado.escolher(valor);
        co_await std::move(escolhendo);
    }
}

QWidget* ConfiguracoesDaEquipePage::_blocoDeConvites() {
    auto* bloco = new QWidget;
    bloco->setObjectName(u"equipe-convites-pendentes"_s);
    auto* coluna = new QVBoxLayout(bloco);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    QPointer<ConfiguracoesDaEquipePage> eu(this);
    for (const ConviteEquipe& c : _estado.convites()) {
        auto* cartao = new QFrame;
        cartao->setObjectName(u"equipe-convite-"_s + c.id);
        cartao->setProperty("papel", "cartao");
        auto* h = new QHBoxLayout(cartao);
        h->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
        h->setSpacing(tema::espaco::m);
        h->addWidget(componentes::iconeFixo(u"email"_s, tema::atual().cores().primaria, 22));
        auto* v = new QVBoxLayout;
        QLabel* t = componentes::textoSimples(idioma::t(u"Convite"_s) + u": "_s + c.equipeNome, 14,
                                              tema::atual().cores().naSuperficie, true);
        t->setObjectName(u"convite-titulo"_s);
        v->addWidget(t);
        QLabel* de = componentes::rotulo(idioma::t(u"De"_s) + u' ' + c.convidadoPor, "legenda");
        de->setTextFormat(Qt::PlainText);
        v->addWidget(de);
        h->addLayout(v, 1);
        auto* recusar = componentes::botao(idioma::t(u"Recusar"_s), "texto");
        recusar->setObjectName(u"convite-recusar"_s);
        auto* aceitar = componentes::botao(idioma::t(u"Aceitar"_s), "preenchido");
        aceitar->setObjectName(u"convite-aceitar"_s);
        connect(recusar, &QPushButton::clicked, this, [eu, c] {
            if (eu) assincrono::soltar(eu->_responderConvite(c, false), u"[equipe] convite: "_s);
        });
        connect(aceitar, &QPushButton::clicked, this, [eu, c] {
            if (eu) assincrono::soltar(eu->_responderConvite(c, true), u"[equipe] convite: "_s);
        });
        h->addWidget(recusar);
        h->addSpacing(4);
        h->addWidget(aceitar);
        auto* fora = new QWidget;
        auto* fh = new QVBoxLayout(fora);
        fh->setContentsMargins(12, 8, 12, 0);
        fh->addWidget(cartao);
        coluna->addWidget(fora);
    }
    return bloco;
}

QWidget* ConfiguracoesDaEquipePage::_barraDaEquipe(const ResumoEquipe& ativa) {
    QPointer<ConfiguracoesDaEquipePage> eu(this);
    QList<QWidget*> fim;
    auto* nova = componentes::botao(idioma::t(u"Nova conversa"_s), "preenchido");
    nova->setObjectName(u"equipe-nova-conversa"_s);
    const ResumoEquipe equipe = ativa;
    QPointer<QPushButton> b(nova);
    connect(nova, &QPushButton::clicked, this, [eu, b, equipe] {
        if (!eu || !b) return;
        SecaoDoMenu secao;
        secao.itens << ItemDoMenu{idioma::t(u"Conversa direta"_s), u"conversa"_s, u"direta"_s};
        if (equipe.pode(u"cria_grupo"_s))
            secao.itens << ItemDoMenu{idioma::t(u"Novo grupo"_s), u"grupo"_s, u"grupo"_s};
        if (equipe.pode(u"cria_canal"_s))
            secao.itens << ItemDoMenu{idioma::t(u"Novo canal"_s), u"grupos"_s, u"canal"_s};
        if (equipe.pode(u"compartilha"_s))
            secao.itens << ItemDoMenu{idioma::t(u"Nova conversa de IA"_s), u"brilhos"_s, u"ia"_s};
        for (ItemDoMenu& i : secao.itens)
            i.chave = u"equipe-nova-"_s + i.valor.toString();
        auto escolher = [](auto eu, auto b, auto secao, auto equipe) -> QCoro::Task<> {
            auto abrindo = menuNoControle(b, {secao});
            const std::optional<QVariant> v = co_await std::move(abrindo);
            if (!v || !eu || !b) co_return;
            auto criando = equipe_page::criarConversaDaEquipe(eu, equipe, v->toString(), b, eu->_caixa);
            co_await std::move(criando);
        };
        assincrono::soltar(escolher(eu, b, secao, equipe), u"[equipe] nova conversa: "_s);
    });
    fim << nova;
    auto* cabecalho = new CabecalhoDaEquipe(ativa, _caixa, _seletor(), [eu] {
        if (eu && eu->_abas) eu->_abas->setCurrentIndex(5);
    });
    auto* barra = new QWidget;
    barra->setObjectName(u"equipe-barra"_s);
    barra->setMinimumHeight(72);
    auto* bh = new QHBoxLayout(barra);
    bh->setContentsMargins(tema::espaco::p, 0, tema::espaco::g, 0);
    bh->addWidget(cabecalho, 1);
    for (QWidget* w : fim)
        bh->addWidget(w, 0, Qt::AlignVCenter);
    return barra;
}

void ConfiguracoesDaEquipePage::_redesenhar() {
    const std::optional<ResumoEquipe> ativa = _carregando ? std::nullopt : _estado.ativa();
    const QString id = ativa ? ativa->id : QString();
    // The same team again (a reload): the head and the invitations follow, the tabs stay.
    if (_conteudo && !_carregando && ativa && id == _mostrada && _barra && _convites) {
        QLayout* l = _conteudo->layout();
        QWidget* barra = _barraDaEquipe(*ativa);
        delete l->replaceWidget(_barra, barra);
        componentes::tirarDaTela(_barra);
        _barra = barra;
        QWidget* convites = _blocoDeConvites();
        delete l->replaceWidget(_convites, convites);
        componentes::tirarDaTela(_convites);
        _convites = convites;
        return;
    }
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    // The tabs are the team's: another team gets fresh ones, starting on "Membros"; a reload
    // of the same team keeps the tab being looked at.
    const int abaAntes = (id == _mostrada && _abas) ? _abas->currentIndex() : 2;
    _mostrada = id;
    _conteudo = new QWidget;
    auto* coluna = new QVBoxLayout(_conteudo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    QPointer<ConfiguracoesDaEquipePage> eu(this);

    if (!ativa) {
        QLabel* titulo = nullptr;
        coluna->addWidget(
            componentes::barraDePagina(nullptr, idioma::t(u"Configurações da equipe"_s), {}, &titulo));
    } else {
        _barra = _barraDaEquipe(*ativa);
        coluna->addWidget(_barra);
    }

    if (_carregando) {
        coluna->addStretch();
        coluna->addWidget(componentes::girador(28, 3), 0, Qt::AlignCenter);
        coluna->addStretch();
    } else if (!ativa) {
        QVBoxLayout* dentro = nullptr;
        QScrollArea* rolagem = componentes::paginaRolavel(dentro, 620);
        dentro->addWidget(_blocoDeConvites());
        dentro->addSpacing(tema::espaco::gg);
        dentro->addWidget(componentes::iconeFixo(u"grupos"_s, tema::atual().cores().primaria, 56), 0,
                          Qt::AlignHCenter);
        QLabel* titulo = componentes::textoSimples(idioma::t(u"Trabalhe com a sua equipe no mesmo chat"_s),
                                                   22, tema::atual().cores().naSuperficie, true);
        titulo->setObjectName(u"equipe-sem-equipe"_s);
        titulo->setWordWrap(true);
        titulo->setAlignment(Qt::AlignCenter);
        dentro->addWidget(titulo);
        QLabel* texto = componentes::rotulo(
            idioma::t(
                u"Compartilhe uma conversa de IA e todos acompanham ao vivo, mandam pedidos numa fila e a IA responde um de cada vez. Também tem canais, conversas diretas, tarefas e a memória da equipe."_s),
            "secundario");
        texto->setWordWrap(true);
        texto->setAlignment(Qt::AlignCenter);
        dentro->addWidget(texto);
        dentro->addSpacing(tema::espaco::g);
        auto* criar = componentes::botao(idioma::t(u"Criar equipe"_s), "preenchido");
        criar->setObjectName(u"equipe-nova"_s);
        criar->setIcon(recursos::iconeDaInterface(u"adicionar"_s, tema::atual().cores().naPrimaria));
        connect(criar, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->_novaEquipe(), u"[equipe] nova equipe: "_s);
        });
        dentro->addWidget(criar, 0, Qt::AlignHCenter);
        auto* convite = componentes::botao(idioma::t(u"Tenho um convite"_s), "texto");
        convite->setObjectName(u"equipe-tenho-convite"_s);
        connect(convite, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->_entrarComLink(), u"[equipe] convite: "_s);
        });
        dentro->addWidget(convite, 0, Qt::AlignHCenter);
        dentro->addStretch();
        coluna->addWidget(rolagem, 1);
    } else {
        _convites = _blocoDeConvites();
        coluna->addWidget(_convites);
        _abas = new QTabWidget;
        _abas->setObjectName(u"equipe-abas-"_s + ativa->id);
        _abas->setDocumentMode(true);
        _abas->tabBar()->setExpanding(false);
        _abas->tabBar()->setUsesScrollButtons(true);
        _abas->setIconSize(QSize(17, 17));
        const QString equipeId = ativa->id;
        _membros = new AbaMembrosDaEquipe(*ativa, _estado, [eu, equipeId](QString userId) {
            if (eu)
                assincrono::soltar(eu->_conversaDireta(equipeId, userId), u"[equipe] conversa direta: "_s);
        });
        _membros->setObjectName(u"membros-"_s + ativa->id);
        _ajustes = new AbaAjustesDaEquipe(*ativa, _estado);
        const QColor icone = tema::atual().cores().naSuperficieVariante;
        const auto aba = [&](QWidget* w, const char16_t* ic, const char16_t* rotulo) {
            _abas->addTab(w, recursos::iconeDaInterface(QString::fromUtf16(ic), icone),
                          idioma::t(QString::fromUtf16(rotulo)));
        };
        aba(new AbaTarefas(*ativa), u"marcado", u"Tarefas");
        aba(new AbaMemoria(*ativa), u"cerebro", u"Memória");
        aba(_membros, u"pessoas", u"Membros");
        aba(new AbaUsoDaEquipe(*ativa), u"grafico", u"Uso");
        aba(new AbaRegistroDaEquipe(*ativa), u"relogio", u"Registro");
        aba(_ajustes, u"ajustes", u"Ajustes");
        _abas->setCurrentIndex(abaAntes);
        coluna->addWidget(_abas, 1);
    }
    _raiz->addWidget(_conteudo);
    _conteudo->show();
}
