#include "core/app_state/lista/lista_de_conversas.h"

#include "core/base/sincronia_coalescida.h"

ListaDeConversas::ListaDeConversas(AnfitriaoDaLista& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

ListaDeConversas::~ListaDeConversas() = default;

void ListaDeConversas::reiniciarParaTeste() {
    _conversas.clear();
    _busca.clear();
    _limiteDaLista = 50;
    _temMaisConversas = false;
    _filtroDaLista.reset();
    _filtroPublicado.reset();
    _geracaoDaLista = 0;
    _contagemPorProjeto.clear();
    _projetosComConversas.reset();
    _contaDosProjetosComConversas.reset();
    _chatsSoltos = 0;
    _contagensPendentes = false;
    _agrupamento = models::Agrupamento::nenhum;
    _gruposRecolhidos.clear();
    _linhas.clear();
    _pastasCompletadas.clear();
    _projetosDaPagina.clear();
    _paginaDosProjetos.clear();
    _tamanhoDosProjetosDaPagina = -1;
    _projetosUsadosNaConta.clear();
    _retratoDosProjetosRemovidos.reset();
    _projetosRemovidos.clear();
    _sincronizandoImportacoes = false;
    _resumos.clear();
    _resumosEmCurso.clear();
    _sincroniasDeResumo.clear();
}
