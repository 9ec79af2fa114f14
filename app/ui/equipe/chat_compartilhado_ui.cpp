#include "ui/equipe/chat_compartilhado_ui.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"
#include "core/texto/idioma.h"
#include "equipe/chat_compartilhado.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"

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
    auto garantindo = ChatCompartilhado::instance().garantirConversa(sala, dono);
    const std::optional<Conversation> conversa = co_await std::move(garantindo);
    if (!conversa) {
        if (avisos)
            AvisoNoTopo::avisarNoTopo(avisos,
                                      idioma::t(u"Não foi possível abrir a conversa compartilhada."_s));
        co_return;
    }
    auto listando = servicos.lista.recarregarConversas();
    co_await std::move(listando);
    TelasNoLayout::instance().fechar();
    if (navegador) navegador->voltarAoInicio();
    auto abrindo = servicos.conversaAberta.abrirConversa(conversa->id);
    co_await std::move(abrindo);
}

} // namespace chat_compartilhado_ui
