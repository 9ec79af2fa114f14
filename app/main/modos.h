#pragma once

// The four process modes of the program, chosen from the launch arguments in this
// order: the messages window, the mascot window, a floating chat window, else the main
// window (hidden in the tray with "--segundo-plano").

#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <QString>
#include <QStringList>
#include <optional>

struct ConfigJanelaFlutuante {
    QString conversaId;   // not empty
    QString arquivoPulso; // may be empty
    int portaBanco = 0;   // above 0
    QString tokenBanco;   // not empty
};

namespace modos {

// Process exit codes.
inline constexpr int saidaArgumentosMensagens = 64;
inline constexpr int saidaFalhaDoMascote = 1;
inline constexpr int saidaFalhaDasMensagens = 70;
inline constexpr int saidaJanelaMensagensSemDestruir = 0;

enum class Modo { mensagens, mascote, flutuante, principal };

struct Escolha {
    Modo modo = Modo::principal;
    std::optional<ConfiguracaoJanelaMensagens> mensagens;
    QString mascote;
    std::optional<ConfigJanelaFlutuante> flutuante;
    bool segundoPlano = false; // main window only
    QStringList argumentos;    // main window only: every launch argument, for the deep links
};

// Throws json::ErroDeFormato("janela_mensagens_argumentos") for malformed
// messages-window switches.
Escolha escolher(const QStringList& argumentos);

// The floating chat configuration, or none when the arguments do not describe one.
std::optional<ConfigJanelaFlutuante> configJanelaFlutuante(const QStringList& argumentos);

// The application's version text, as read at start-up (registry::carregarVersao).
QString versaoDoApp();

} // namespace modos
