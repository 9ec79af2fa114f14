#pragma once

// The visitor's profile of a website chat served through the helpdesk bridge: what the site
// said about the visitor, or what the visitor typed, read-only, with how far it can be
// trusted and a link to the customer's record on the site (https only). It is shown only
// while the conversation screen still holds the conversation and empties the moment it no
// longer does.

#include "mensagens/conversa/controle_conversa_mensagens.h"
#include "mensagens/site/perfil_visitante_site.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

class PainelPerfilVisitante : public QWidget {
    Q_OBJECT
public:
    PainelPerfilVisitante(PerfilVisitanteSite perfil, ControleConversaMensagens* controle,
                          std::function<bool()> atual, QWidget* pai = nullptr);
    bool atual() const { return _atual && _atual(); }
    // "Abrir cadastro no site": asks the custody again and opens only a safe address.
    void abrirCadastro();

private:
    void _montar();

    PerfilVisitanteSite _perfil;
    QPointer<ControleConversaMensagens> _controle;
    std::function<bool()> _atual;
    QWidget* _conteudo = nullptr;
    QVBoxLayout* _coluna = nullptr;
};

namespace perfil_visitante_painel {

// Opens the panel when `atual` answers true; done when it is closed. Nothing when false.
QCoro::Task<> abrirPerfilVisitanteComCustodia(QWidget* contexto, PerfilVisitanteSite perfil,
                                              ControleConversaMensagens* controle,
                                              std::function<bool()> atual);

} // namespace perfil_visitante_painel
