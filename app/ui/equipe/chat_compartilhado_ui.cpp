#include "ui/equipe/chat_compartilhado_ui.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/equipe_estado.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/equipe/foto_da_pessoa.h"
#include "ui/equipe/painel_da_conversa.h"
#include "ui/equipe/pessoas_da_conversa.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace chat_compartilhado_ui {

ServicosDoChatCompartilhado ServicosDoChatCompartilhado::doSistema() {
    return {};
}

QCoro::Task<> abrirChatCompartilhado(QWidget* contexto, QString sala, ServicosDoChatCompartilhado servicos) {
    const QPointer<QWidget> avisos = contexto ? contexto->window() : nullptr;
    const QPointer<Navegador> navegador = Navegador::atual();
    // The list shows the conversations of the local owner: the mirror is one of them.
    const QString dono = servicos.sessao.conta() ? servicos.sessao.contaDasConversas() : QString();
    auto garantindo = servicos.compartilhado.garantirConversa(sala, dono);
    const std::optional<Conversation> conversa = co_await std::move(garantindo);
    if (!conversa) {
        if (avisos)
            AvisoNoTopo::avisarNoTopo(avisos,
                                      idioma::t(u"Não foi possível abrir a conversa compartilhada."_s));
        co_return;
    }
    auto listando = servicos.lista.recarregarConversas();
    co_await std::move(listando);
    servicos.telas.fechar();
    if (navegador) navegador->voltarAoInicio();
    auto abrindo = servicos.conversaAberta.abrirConversa(conversa->id);
    co_await std::move(abrindo);
    // Opened again while it stayed the open conversation behind another screen: what was read
    // since is not shown as unread.
    servicos.compartilhado.seguirDeNovo(conversa->id);
}

acoes_da_conversa::ServicosDasAcoes servicosDasAcoes(ChatCompartilhado& compartilhado,
                                                     EquipeEstado& equipes) {
    acoes_da_conversa::ServicosDasAcoes s{
        compartilhado.caixa(),
        compartilhado,
        [&equipes] { return equipes.equipes(); },
        {},
        [&equipes](QWidget* w) { return acoes_da_conversa::escolherEquipeEPessoas(w, equipes); }};
    s.abrirPessoas = pessoas_da_conversa::abridor(s);
    return s;
}

std::optional<Json> mapaDaSala(ChatCompartilhado& compartilhado, const QString& sala) {
    if (const std::optional<Json> estado = compartilhado.estadoDeSala(sala)) {
        const Json* mapa = json::campo(*estado, "sala");
        if (mapa && mapa->is_object() && !mapa->empty()) return *mapa;
    }
    if (const std::optional<ConversaDaCaixa> linha = compartilhado.caixa().porId(sala))
        if (linha->sala.is_object() && !linha->sala.empty()) return linha->sala;
    return std::nullopt;
}

QCoro::Task<> abrirDadosDoChatCompartilhado(QWidget* contexto, QString sala,
                                            acoes_da_conversa::ServicosDasAcoes servicos) {
    const std::optional<Json> mapa = mapaDaSala(servicos.compartilhado, sala);
    if (!mapa || !contexto) co_return;
    ChatCompartilhado& compartilhado = servicos.compartilhado;
    const auto sincronizar = [&compartilhado, sala] {
        assincrono::soltar(compartilhado.sincronizar(sala), u"[equipe] sincronizar sala: "_s);
    };
    auto abrindo = largura::abrirPainel(
        contexto,
        [&](largura::Painel& painel) -> QWidget* {
            QPointer<largura::Painel> p(&painel);
            PainelDaConversa::Entradas e;
            e.sala = *mapa;
            e.aoFechar = [p] {
                if (p) p->fechar(QVariant());
            };
            e.aoMudar = sincronizar;
            e.aoSair = [p, sincronizar, &caixa = servicos.caixa] {
                if (p) p->fechar(QVariant());
                sincronizar();
                caixa._reiniciar();
            };
            // The panel follows the room once the engine pulled it again.
            e.recarregar = [&compartilhado, sala] {
                // The room's id goes into the coroutine's own frame: the panel may go meanwhile.
                return
                    [](ChatCompartilhado& compartilhado, QString sala) -> QCoro::Task<std::optional<Json>> {
                        try {
                            auto puxando = compartilhado.sincronizar(sala);
                            co_await std::move(puxando);
                        } catch (...) {
                        }
                        co_return mapaDaSala(compartilhado, sala);
                    }(compartilhado, sala);
            };
            auto* w = new PainelDaConversa(std::move(e), servicos);
            w->setObjectName(u"dados-compartilhado-"_s + sala);
            return w;
        },
        [] {
            largura::OpcoesDoPainel o{360, 100000, true};
            o.lateral = true;
            return o;
        }());
    co_await std::move(abrindo);
}

} // namespace chat_compartilhado_ui

// ---- The header's people

FotinhasDoChatCompartilhado::FotinhasDoChatCompartilhado(QString conversaId,
                                                         acoes_da_conversa::ServicosDasAcoes servicos,
                                                         QWidget* pai)
    : QWidget(pai), _conversa(std::move(conversaId)), _servicos(std::move(servicos)),
      _pressao(new relogio::Temporizador(this)) {
    setObjectName(u"chat-compartilhado-pessoas"_s);
    setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(6, 4, 6, 4);
    connect(_pressao, &relogio::Temporizador::disparou, this, [this] {
        _longa = true;
        pressionarLongo();
    });
    connect(&_servicos.compartilhado, &ChatCompartilhado::mudou, this,
            &FotinhasDoChatCompartilhado::reconstruir);
    connect(&_servicos.caixa, &CaixaDaEquipe::mudou, this, &FotinhasDoChatCompartilhado::reconstruir);
    reconstruir();
}

void FotinhasDoChatCompartilhado::reconstruir() {
    const std::optional<QString> sala = _servicos.compartilhado.salaDe(_conversa);
    const Json mapa =
        sala ? chat_compartilhado_ui::mapaDaSala(_servicos.compartilhado, *sala).value_or(Json::object())
             : Json::object();
    const Json* ativo = json::campo(mapa, "compartilhamento_ativo");
    const bool mostrar = sala && !(ativo && ativo->is_boolean() && !ativo->get<bool>());
    QList<Json> pessoas;
    if (const Json* lista = json::campo(mapa, "pessoas"); lista && lista->is_array())
        for (const Json& p : *lista)
            if (p.is_object()) pessoas << p;
    std::optional<int> total;
    if (const Json* t = json::campo(mapa, "total_pessoas"); t && t->is_number_integer())
        total = int(std::clamp<qint64>(t->get<qint64>(), 0, 1'000'000));
    // Nothing changes on screen unless what it shows did.
    if (mostrar == _mostrando && pessoas == _pessoas && _conteudo &&
        property("total").toInt() == total.value_or(-1))
        return;
    _mostrando = mostrar;
    _pessoas = mostrar ? pessoas : QList<Json>{};
    setProperty("total", total.value_or(-1));
    if (_conteudo) {
        layout()->removeWidget(_conteudo);
        _conteudo->deleteLater();
        _conteudo = nullptr;
    }
    setVisible(mostrar);
    if (!mostrar) return;
    const tema::Cores& c = tema::atual().cores();
    if (_pessoas.isEmpty())
        _conteudo = componentes::iconeFixo(u"grupo"_s, c.naSuperficieVariante, 20);
    else
        _conteudo = new PilhaDeFotos(_pessoas, 24, 3, total);
    _conteudo->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout()->addWidget(_conteudo);
    QString dica = idioma::t(u"Pessoas nesta conversa"_s);
    for (const Json& p : std::as_const(_pessoas)) {
        const Json* nome = json::campo(p, "nome");
        dica += u"\n"_s + (nome ? json::formaDeTexto(*nome) : QString());
    }
    setToolTip(componentes::dicaLiteral(dica));
    setAccessibleName(idioma::t(u"Pessoas nesta conversa"_s));
}

void FotinhasDoChatCompartilhado::setVisible(bool visivel) {
    QWidget::setVisible(visivel && _mostrando);
}

void FotinhasDoChatCompartilhado::tocar() {
    const std::optional<QString> sala = _servicos.compartilhado.salaDe(_conversa);
    if (!sala) return;
    const std::optional<Json> mapa = chat_compartilhado_ui::mapaDaSala(_servicos.compartilhado, *sala);
    if (!mapa) return;
    assincrono::soltar(pessoas_da_conversa::abrirPessoasDaConversa(this, *mapa, _servicos),
                       u"[equipe] pessoas do chat: "_s);
}

void FotinhasDoChatCompartilhado::pressionarLongo() {
    const std::optional<QString> sala = _servicos.compartilhado.salaDe(_conversa);
    if (!sala) return;
    assincrono::soltar(chat_compartilhado_ui::abrirDadosDoChatCompartilhado(this, *sala, _servicos),
                       u"[equipe] dados do chat: "_s);
}

void FotinhasDoChatCompartilhado::mousePressEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton) {
        _longa = false;
        _pressao->iniciar(kPressaoLongaMs);
    }
    QWidget::mousePressEvent(evento);
}

void FotinhasDoChatCompartilhado::mouseReleaseEvent(QMouseEvent* evento) {
    const bool tinha = _pressao->ativo();
    _pressao->parar();
    // A release after a long press already opened the panel.
    if (evento->button() == Qt::LeftButton && tinha && !_longa &&
        rect().contains(evento->position().toPoint()))
        tocar();
    _longa = false;
}

void FotinhasDoChatCompartilhado::contextMenuEvent(QContextMenuEvent*) {
    pressionarLongo();
}
