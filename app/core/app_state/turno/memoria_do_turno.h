#pragma once

// What a project memory session asks of the central state's services: the conversation as
// it is now, the signed-in account and the SFTP channel of a conversation's SSH terminal.
// The turn engine and the project panel build their sessions with it.

#include "core/memoria_projeto/sessao_memoria_projeto.h"

class ListaDeConversas;
class SessaoDaConta;

namespace app_state {

AnfitriaoMemoriaProjeto anfitriaoDaMemoria(ListaDeConversas& lista, SessaoDaConta& conta);

// The memory record of a turn's stored answer. A failure while the session still holds
// leaves the key's warning "Não foi possível atualizar a memória do projeto."; nothing is
// thrown.
QCoro::Task<> concluirMemoriaDoTurno(std::shared_ptr<SessaoMemoriaProjeto> sessao, Message resposta);

// Keeps a compacted conversation's summary in its project's journal: only while the account
// generation is still `geracao`, the conversation still has the project name and update time
// it had when the compaction began (`nome`, `atualizadaEm`) and that name still finds the
// same project (`projeto`, found then). Every failure is swallowed: a compaction never fails
// because its summary was not saved. The session is opened by `coordenador`.
QCoro::Task<> salvarResumoDoProjeto(CoordenadorMemoriaProjeto& coordenador, AnfitriaoMemoriaProjeto anfitriao,
                                    Conversation conversa, Message resumo,
                                    qint64 geracao, std::optional<Projeto> projeto, QString nome,
                                    qint64 atualizadaEm);

} // namespace app_state
