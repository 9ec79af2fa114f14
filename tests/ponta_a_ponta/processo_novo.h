#pragma once

// What a new process of the program starts with, for the end-to-end tests that start the
// program again in the same test process: the services a quit (or a killed process) left
// behind are dropped and the vault is the desktop's, on a service name of the run.

#include "apoio/avisos_do_processo.h"
#include "apoio/banco_de_teste.h"
#include "apoio/diagnosticos_de_teste.h"
#include "apoio/janela_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/app_state.h"
#include "core/app_state/raiz/arranque_da_raiz.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_plataforma.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/atualizacoes/updater.h"
#include "core/avisos/bandeja.h"
#include "core/avisos/contador_icone.h"
#include "core/avisos/push.h"
#include "core/base/janela_secundaria.h"
#include "core/conversas/status_na_lista.h"
#include "core/desktop/arranque.h"
#include "core/desktop/deep_links.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/provedores/atualizacao_provedores.h"
#include "data/db.h"
#include "data/store.h"
#include "data/store_cofre.h"
#include "equipe/equipe_estado.h"
#include "main/objetos_da_janela.h"
#include "plataforma/instancia_unica.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/lumora_title_bar.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace ponta_a_ponta {

inline void processoNovo(const QString& servicoDoCofre) {
    apoio::reiniciarBanco();
    apoio::reiniciarStore(std::make_unique<CofreKeychain>(servicoDoCofre));
    apoio::raizNova();
    refazerArranqueDaRaiz();
    janela_secundaria::desmarcarParaTeste();
    apoio::refazerBandeja();
    apoio::refazerContadorIcone([](int, QString) -> QCoro::Task<> { co_return; });
    refazerParteDaRaiz<AtualizadorDeProvedores>();
    refazerParteDaRaiz<StatusDasConversas>();
    apoio::refazerDiagnosticos();
    servicos::updater().trabalhoEmCurso = nullptr;
    partes_da_plataforma::refazerInstanciaUnicaParaTeste();
    objetos_da_janela::daRaiz().refazerDeepLinksParaTeste();
    servicos_ui::destinoDosAvisos() = ServicosDoDestino();
    pushDaRaiz().abrirLink = nullptr;
    AvisoNoTopo::esconderAvisos();
    apoio::refazerTelasNoLayout();
}

} // namespace ponta_a_ponta
