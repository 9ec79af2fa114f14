#pragma once

// The central state's side of each service's host interface, one file each under raiz/.

#include <memory>

class AppState;
class AnfitriaoDosProvedores;
class AnfitriaoDaSessaoDaConta;
class AnfitriaoDaSincronia;
class AnfitriaoDaLista;
class AnfitriaoDaConversaAberta;
class AnfitriaoDosAjustes;
class AnfitriaoDasSessoes;
class AnfitriaoDoMotor;
class AnfitriaoDaJanelaDoContexto;
class AnfitriaoDasMissoes;
class AnfitriaoDaOfertaDeFerramentas;
class AnfitriaoDoEnvio;
class AnfitriaoDoReligador;
class AnfitriaoDaRevisao;
class AnfitriaoDosTrabalhadores;
class AnfitriaoDoPlano;
class AnfitriaoDoCanal;
class AnfitriaoDaIaLocal;
class AnfitriaoDasFerramentas;

std::unique_ptr<AnfitriaoDosProvedores> criarAnfitriaoDosProvedores(AppState& raiz);
std::unique_ptr<AnfitriaoDaSessaoDaConta> criarAnfitriaoDaSessaoDaConta(AppState& raiz);
std::unique_ptr<AnfitriaoDaSincronia> criarAnfitriaoDaSincronia(AppState& raiz);
std::unique_ptr<AnfitriaoDaLista> criarAnfitriaoDaLista(AppState& raiz);
std::unique_ptr<AnfitriaoDaConversaAberta> criarAnfitriaoDaConversaAberta(AppState& raiz);
std::unique_ptr<AnfitriaoDosAjustes> criarAnfitriaoDosAjustes(AppState& raiz);
std::unique_ptr<AnfitriaoDasSessoes> criarAnfitriaoDasSessoes(AppState& raiz);
std::unique_ptr<AnfitriaoDoMotor> criarAnfitriaoDoMotor(AppState& raiz);
std::unique_ptr<AnfitriaoDaJanelaDoContexto> criarAnfitriaoDaJanelaDoContexto(AppState& raiz);
std::unique_ptr<AnfitriaoDasMissoes> criarAnfitriaoDasMissoes(AppState& raiz);
std::unique_ptr<AnfitriaoDaOfertaDeFerramentas> criarAnfitriaoDaOfertaDeFerramentas(AppState& raiz);
std::unique_ptr<AnfitriaoDoEnvio> criarAnfitriaoDoEnvio(AppState& raiz);
std::unique_ptr<AnfitriaoDoReligador> criarAnfitriaoDoReligador(AppState& raiz);
std::unique_ptr<AnfitriaoDaRevisao> criarAnfitriaoDaRevisao(AppState& raiz);
std::unique_ptr<AnfitriaoDosTrabalhadores> criarAnfitriaoDosTrabalhadores(AppState& raiz);
std::unique_ptr<AnfitriaoDoPlano> criarAnfitriaoDoPlano(AppState& raiz);
std::unique_ptr<AnfitriaoDoCanal> criarAnfitriaoDoCanal(AppState& raiz);
std::unique_ptr<AnfitriaoDaIaLocal> criarAnfitriaoDaIaLocal(AppState& raiz);
std::unique_ptr<AnfitriaoDasFerramentas> criarAnfitriaoDasFerramentas(AppState& raiz);

class Preferencias;
// What the companions' moods, presence and alerts read of the central state and the store.
void ligarFontesDasSinapses(AppState& raiz, Preferencias& loja);
