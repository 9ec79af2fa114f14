#include "ui/equipe/configuracoes_da_equipe_page.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/gestao_equipe.h"
#include "sync/zu_sync.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/equipe/aba_ajustes_da_equipe.h"
#include "ui/equipe/aba_lista_da_equipe.h"
#include "ui/equipe/aba_membros_da_equipe.h"
#include "ui/equipe/equipe_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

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

void ConfiguracoesDaEquipePage::_redesenhar() {
    const std::optional<ResumoEquipe> ativa = _carregando ? std::nullopt : _estado.ativa();
    const QString id = ativa ? ativa->id : QString();
    // The tabs are the team's: they stay while the same team is shown (a reload only
    // refreshes the header), and are made again for another.
    if (_conteudo && !_carregando && id == _mostrada && ativa) {
        if (auto* seletor = _conteudo->findChild<QComboBox*>(u"equipe-seletor"_s)) {
            const QSignalBlocker calado(seletor);
            seletor->clear();
            for (const ResumoEquipe& e : _estado.equipes())
                seletor->addItem(e.nome, e.id);
            seletor->setCurrentIndex(seletor->findData(id));
        }
        return;
    }
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    _mostrada = id;
    _conteudo = new QWidget;
    auto* coluna = new QVBoxLayout(_conteudo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    QPointer<ConfiguracoesDaEquipePage> eu(this);

    QList<QWidget*> fim;
    if (ativa && _estado.equipes().size() > 1) {
        auto* seletor = new QComboBox;
        seletor->setObjectName(u"equipe-seletor"_s);
        for (const ResumoEquipe& e : _estado.equipes())
            seletor->addItem(e.nome, e.id);
        seletor->setCurrentIndex(seletor->findData(id));
        connect(seletor, &QComboBox::activated, this, [this, seletor](int i) {
            assincrono::soltar(_estado.escolher(seletor->itemData(i).toString()), u"[equipe] escolher: "_s);
        });
        fim << seletor;
    }
    if (ativa) {
        auto* nova = componentes::botao(idioma::t(u"Nova conversa"_s), "preenchido");
        nova->setObjectName(u"equipe-nova-conversa"_s);
        const ResumoEquipe equipe = *ativa;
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
    }
    auto* convite = componentes::botao(idioma::t(u"Tenho um convite"_s), "contorno");
    convite->setObjectName(u"equipe-tenho-convite"_s);
    connect(convite, &QPushButton::clicked, this, [eu] {
        if (!eu) return;
        auto pedir = [](auto eu) -> QCoro::Task<> {
            dialogos_da_gaveta::PedidoDeTexto pedido;
            pedido.titulo = idioma::t(u"Tenho um convite"_s);
            pedido.dica = idioma::t(u"Cole o link ou o código do convite"_s);
            pedido.rotuloOk = idioma::t(u"Abrir convite"_s);
            auto pedindo = dialogos_da_gaveta::pedirTexto(eu, pedido);
            const std::optional<QString> t = co_await std::move(pedindo);
            if (!t || t->trimmed().isEmpty() || !eu) co_return;
            auto abrindo = eu->_abrirConvite(t->trimmed());
            co_await std::move(abrindo);
        };
        assincrono::soltar(pedir(eu), u"[equipe] convite: "_s);
    });
    fim << convite;
    QLabel* titulo = nullptr;
    coluna->addWidget(
        componentes::barraDePagina(nullptr, ativa ? ativa->nome : idioma::t(u"Equipe"_s), fim, &titulo));
    if (titulo) titulo->setTextFormat(Qt::PlainText);

    if (_carregando) {
        coluna->addStretch();
        coluna->addWidget(componentes::girador(28, 3), 0, Qt::AlignCenter);
        coluna->addStretch();
    } else if (!ativa) {
        coluna->addStretch();
        QLabel* vazio = componentes::rotulo(
            idioma::t(
                u"Você ainda não faz parte de uma equipe. Quem tem um convite entra por \"Tenho um convite\"."_s),
            "secundario");
        vazio->setObjectName(u"equipe-sem-equipe"_s);
        vazio->setWordWrap(true);
        vazio->setAlignment(Qt::AlignCenter);
        vazio->setContentsMargins(tema::espaco::ggg, 0, tema::espaco::ggg, 0);
        coluna->addWidget(vazio);
        coluna->addStretch();
    } else {
        auto* abas = new QTabWidget;
        abas->setObjectName(u"equipe-abas"_s);
        abas->setDocumentMode(true);
        const QString equipeId = ativa->id;
        _membros = new AbaMembrosDaEquipe(*ativa, _estado, [eu, equipeId](QString userId) {
            if (eu)
                assincrono::soltar(eu->_conversaDireta(equipeId, userId), u"[equipe] conversa direta: "_s);
        });
        _ajustes = new AbaAjustesDaEquipe(*ativa, _estado);
        using Tipo = AbaListaDaEquipe::Tipo;
        abas->addTab(new AbaListaDaEquipe(Tipo::tarefas, *ativa), idioma::t(u"Tarefas"_s));
        abas->addTab(new AbaListaDaEquipe(Tipo::memoria, *ativa), idioma::t(u"Memória"_s));
        abas->addTab(_membros, idioma::t(u"Membros"_s));
        abas->addTab(new AbaListaDaEquipe(Tipo::uso, *ativa), idioma::t(u"Uso"_s));
        abas->addTab(new AbaListaDaEquipe(Tipo::registro, *ativa), idioma::t(u"Registro"_s));
        abas->addTab(_ajustes, idioma::t(u"Ajustes"_s));
        abas->setCurrentWidget(_membros);
        coluna->addWidget(abas, 1);
    }
    _raiz->addWidget(_conteudo);
    _conteudo->show();
}
