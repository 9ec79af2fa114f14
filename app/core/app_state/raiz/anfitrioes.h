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
struct FontesDoHumor;
// What the companions' moods, presence and alerts read of the central state and the store; the
// moods' sources go on the companions' state the root holds now.
void ligarFontesDasSinapses(AppState& raiz, Preferencias& loja);
// What the mood engines read of the central state, as ligarFontesDasSinapses installs it.
FontesDoHumor fontesDoHumorDaRaiz(AppState& raiz);
