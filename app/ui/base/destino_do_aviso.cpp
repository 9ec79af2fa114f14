#include "ui/base/destino_do_aviso.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"

#include "core/texto/idioma.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace destino_do_aviso {

namespace {

QString nomeDoTipo(TipoDeDestino t) {
    switch (t) {
    case TipoDeDestino::sinapse:
        return u"sinapse"_qs;
    case TipoDeDestino::conversa:
        return u"conversa"_qs;
    case TipoDeDestino::avisos:
        return u"avisos"_qs;
    case TipoDeDestino::tarefas:
        return u"tarefas"_qs;
    case TipoDeDestino::creditos:
        return u"creditos"_qs;
    case TipoDeDestino::atualizar:
        return u"atualizar"_qs;
    case TipoDeDestino::equipe:
        return u"equipe"_qs;
    case TipoDeDestino::mensagens:
        return u"mensagens"_qs;
    }
    return {};
}

// A page with a title over `conteudo`.
QWidget* paginaComTitulo(const QString& titulo, QWidget* conteudo) {
    auto* pagina = new QWidget;
    pagina->setObjectName(u"pagina-tarefas"_qs);
    auto* coluna = new QVBoxLayout(pagina);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::g);
    auto* t = componentes::rotulo(titulo, "tituloDePagina");
    t->setObjectName(u"titulo"_qs);
    coluna->addWidget(t);
    coluna->addWidget(conteudo, 1);
    return pagina;
}

} // namespace

QString comoTexto(const DestinoDoAviso& d) {
    return u"DestinoDoAviso(TipoDeDestino."_qs + nomeDoTipo(d.tipo) + u", "_qs +
           (d.conversaId.isEmpty() ? u"null"_qs : d.conversaId) + u", "_qs + d.aba.value_or(u"null"_qs) +
           u")"_qs;
}

std::optional<QString> _contaDoWhatsapp(const ServicosDoDestino& s) {
    if (!s.contasDeMensagens) return std::nullopt;
    for (const auto& [canal, id] : s.contasDeMensagens())
        if (canal == u"whatsapp") return id;
    return std::nullopt;
}

void _abrirTarefas(Navegador* navegador, std::optional<QString> aba, std::optional<QString> conversaId,
                   const ServicosDoDestino& s, TelasNoLayout& telas) {
    if (aba && s.pedirAbaDasTarefas) s.pedirAbaDasTarefas(*aba);
    if (!navegador) return;
    if (!conversaId && s.painelGlobalDeTarefas) {
        navegador->empurrar(paginaComTitulo(idioma::t(u"Tarefas"_qs), s.painelGlobalDeTarefas()));
        return;
    }
    if (!s.mostrarPainelDeTarefas) return;
    // Without a page of every conversation's work, a notice about tasks opens the bench's
    // tasks panel on the chat screen, in front of any screen pushed over it.
    if (!conversaId) {
        navegador->voltarAoInicio();
        telas.fechar();
    }
    s.mostrarPainelDeTarefas();
}

QCoro::Task<> abrirDestinoDoAviso(Navegador* navegador, DestinoDoAviso destino) {
    return abrirDestinoDoAviso(navegador, std::move(destino), servicos_ui::destinoDosAvisos(),
                               servicos_ui::telasNoLayout());
}

QCoro::Task<> abrirDestinoDoAviso(Navegador* navegador, DestinoDoAviso d, const ServicosDoDestino& s,
                                  TelasNoLayout& telas) {
    QPointer<Navegador> nav = navegador;
    switch (d.tipo) {
    case TipoDeDestino::sinapse:
        if (!d.sinapseId.isEmpty() && nav && s.abrirSinapse) {
            const auto abrir = s.abrirSinapse;
            co_await abrir(nav, d.sinapseId);
        }
        co_return;
    case TipoDeDestino::conversa: {
        if (d.conversaId.isEmpty() || !s.abrirConversaPorLink) co_return;
        auto abrindo = s.abrirConversaPorLink(d.conversaId);
        const bool abriu = co_await std::move(abrindo);
        if (abriu) {
            if (nav) nav->voltarAoInicio();
            if (d.aba) {
                const QString aberta = s.conversaAberta ? s.conversaAberta() : d.conversaId;
                _abrirTarefas(nav, d.aba, aberta, s, telas);
            }
            co_return;
        }
        if (nav) {
            AvisoNoTopo::avisarNoTopo(
                nav, idioma::t(u"Entre na conta que recebeu este aviso para abrir a conversa."_qs));
        }
        co_return;
    }
    case TipoDeDestino::avisos: {
        if (s.atualizarNaoLidas) co_await s.atualizarNaoLidas();
        if (nav && s.caixaDeAvisos)
            tela_no_layout::abrirTela(nav, u"avisos"_qs, s.caixaDeAvisos, std::nullopt, nav, telas);
        co_return;
    }
    case TipoDeDestino::tarefas:
        _abrirTarefas(nav, d.aba, std::nullopt, s, telas);
        co_return;
    case TipoDeDestino::atualizar:
        if (s.abrirVersaoNova) s.abrirVersaoNova();
        co_return;
    case TipoDeDestino::equipe:
        if (nav && s.salaDaEquipe) {
            const auto construir = s.salaDaEquipe;
            const QString equipe = d.equipeId, sala = d.salaId, convite = d.convite;
            tela_no_layout::abrirTela(
                nav, u"mensagens"_qs,
                [construir, equipe, sala, convite] { return construir(equipe, sala, convite); },
                DestinoDoTrilho::mensagens, nav, telas);
        }
        co_return;
    case TipoDeDestino::mensagens:
        if (nav && s.paginaDeMensagens) {
            std::optional<QString> canal;
            if (!d.contaDoCanal.isEmpty())
                canal = d.contaDoCanal;
            else if (!d.conversaDoCanal.isEmpty()) {
                // A channel key is "channel:account": the bare account id would name no channel.
                if (const auto conta = _contaDoWhatsapp(s)) canal = u"whatsapp:"_qs + *conta;
            }
            const auto construir = s.paginaDeMensagens;
            const QString contato = d.conversaDoCanal;
            const std::optional<QString> acao = d.acao;
            tela_no_layout::abrirTela(
                nav, u"mensagens"_qs,
                [construir, canal, contato, acao] { return construir(canal, contato, acao); },
                DestinoDoTrilho::mensagens, nav, telas);
        }
        co_return;
    case TipoDeDestino::creditos:
        co_return;
    }
}

} // namespace destino_do_aviso
