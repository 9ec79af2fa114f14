#pragma once

// The working state of one chat turn: everything the turn decided and produced, held
// by the turn alone and handed to each of its phases. Nothing outside the turn owns it.

#include "core/app_state/sessao_de_conversa.h"
#include "core/execucao_tarefa.h"
#include "core/missao_longa.h"
#include "core/models.h"
#include "core/models_provedor.h"
#include "core/projeto.h"
#include "core/zona.h"

#include <QString>
#include <memory>
#include <optional>

struct Turno {
    explicit Turno(Conversation c) : conversa(std::move(c)) {}

    Zona zona;
    Conversation conversa;
    // The queued user message the drain took; absent for turns started without one.
    std::optional<Message> mensagem;
    std::optional<Message> efetiva;

    bool modoPlano = false;
    std::optional<QString> contaEsperada;
    qint64 geracaoDaFila = 0;
    std::shared_ptr<SessaoDeConversa> sessao;
    // Whether the turn persists a mission (Code conversation, foreground, not plan mode).
    bool temMissao = false;

    ProviderProfile perfil;
    QString modelo;
    bool desvioTrocouMotor = false;

    std::optional<Message> ultimoPedido;
    QString textoDoPedido;
    std::optional<Message> placeholder;
    QString textoDaResposta;
    QString textoDoRaciocinio;
    ProviderProfile perfilDoInicio;
    QString modeloDoInicio;
    qint64 geracaoDaConta = 0;

    // The mission cycle.
    std::optional<MissaoLonga> missao;
    bool retomada = false;
    std::optional<ExecucaoDaTarefa> execucaoPreparada;
    std::optional<MissaoLonga> missaoIniciada;
    std::optional<DecisaoDaMissao> decisao;

    // The work place (prepared before the first model call).
    std::optional<Projeto> projetoNomeado;
    // The project the tools use: none when the named one is missing or not on this computer.
    std::optional<Projeto> projetoEfetivo;
    bool projetoIndisponivel = false;
    QString textoDeSistema;

    // Progress marks of the end of the turn.
    bool mensagemSalva = false;
    bool missaoSalva = false;
    bool conversaSalva = false;

    QString id() const { return conversa.id; }
};
