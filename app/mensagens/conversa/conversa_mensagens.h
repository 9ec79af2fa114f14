#pragma once

// The rules of the conversation screen that hold no widget: how much a reading asks for,
// where the unread divider goes, which actions the header's menu offers, the subtitle, the
// banners and the live activity, and the bubble's and the media block's decisions (tick,
// author line, menu entries, file name, MIME type, size text, the visitor record's link).
// The screens in ui/mensagens draw what these answer.

#include "mensagens/janela/janela_mensagens_codec.h"
#include "mensagens/registros_mensagens.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <optional>

struct ContaMensageiro;
class Mensageiro;

namespace conversa_mensagens {

// A reading of the newest messages, and the older page.
inline constexpr int kPagina = 80;
// The first reading asks for 80; later ones 80 while fewer are loaded, else the loaded
// count and 5 more.
int limiteDaLeitura(bool primeira, int carregadas);

// The customer's message the unread divider sits on: among the customer's messages (oldest
// first) the one at count − unread, clamped into the list; none without unread or without a
// customer's message.
std::optional<QString> primeiraNaoLida(const QList<MensagemMsg>& mensagens, qint64 naoLidas);

// The system's own website chat: "site:w" and 16 lower-case hex digits.
bool siteLegado(const QString& contaId);
// Roles that may answer a conversation.
bool podeResponder(const std::optional<ContaMensageiro>& conta);

// The header menu's conversation actions, in order, by id: "reabrir", "devolver", "assumir",
// "transferir", "concluir", "etiquetas", "bloquear".
struct ContextoDasAcoes {
    bool siteChatwoot = false;
    bool podeResponder = false;
    bool legado = false;
    QString estado; // the conversation's state ("" without one)
    EstadoOperacionalConversa operacional;
};
QStringList acoesDaConversa(const ContextoDasAcoes& c);
// The action's Portuguese label.
QString rotuloDaAcao(const QString& id);

// One entry of the "Mais" menu: "acao:<id>", "resumir" or "nota", with its Portuguese label
// and whether it is enabled.
struct EntradaDoMenu {
    QString valor;
    QString rotulo;
    bool ativa = true;
};
QList<EntradaDoMenu> menuDaConversa(const ContextoDasAcoes& c, bool ocupado, bool compartilhada);

// The live activity of who answers now, translated ("" when none or expired at `agoraS`).
QString atividadeAoVivo(const EstadoOperacionalConversa& op, qint64 agoraS);
// The activity is the AI's ("pensando", "escrevendo", "conferindo").
bool atividadeDaIa(const EstadoOperacionalConversa& op);

// The header's subtitle: the channel's name, the origin, the state label, the activity, the
// assignee and the labels, each only when present, joined with "  ·  ".
QString subtitulo(const QString& nomeDoCanal, const std::optional<ContaMensageiro>& conta,
                  const std::optional<ConversaMsg>& conversa, const EstadoOperacionalConversa& op,
                  qint64 agoraS);

// One banner under the header.
struct Faixa {
    enum class Fundo { verde, secundario, terciario, ambar };
    QString chave;
    QString icone; // a Material icon name
    QString texto; // translated
    Fundo fundo = Fundo::secundario;
};
// The banners after the hand-over strip (which the screen draws itself when `precisa`
// exists): someone answering now, the LINE push note, the 24-hour window closing within 3 h,
// the human agent's period.
QList<Faixa> faixas(const Mensageiro& mensageiro, const std::optional<ConversaMsg>& conversa,
                    const EstadoOperacionalConversa& op, qint64 agoraS);
// The hand-over strip's tooltip.
QString motivoDaPassagem(const EstadoOperacionalConversa& op, bool siteChatwoot);

// The bubble.
enum class Tique { lido, entregue, relogio, falhou, simples };
Tique tiqueDe(const QString& status);
inline constexpr QRgb kAzulDoLido = 0xFF34B7F1;
inline constexpr QRgb kVerdeDaCitacao = 0xFF25D366;
// Author's line of a bubble: the name, and whether it shows (always for the AI; for the
// business side only when another member wrote it; never for the customer).
struct Autoria {
    QString nome;
    bool mostrar = false;
};
Autoria autoriaDe(const MensagemMsg& m, const QString& nomeDoContato, const QString& contaLumora);
// The reactions chip ("" when none): mine, then the other one when it differs.
QString textoDasReacoes(const MensagemMsg& m);
// Shows the placeholder "Mensagem que o Lumora ainda não mostra".
bool semConteudoVisivel(const MensagemMsg& m);

// What the bubble's host allows.
struct AcoesDoBalao {
    bool responder = false;
    bool fixar = false;
    bool encaminhar = false;
    bool reagir = false;
    bool escolherReacao = false;
    bool notaInterna = false;
};
// The message menu's values in order ("nota", "fixar", "encaminhar", "reagir", "responder",
// "copiar"; quick reactions are the bar above them); empty when no menu opens.
QStringList entradasDoMenuDoBalao(const MensagemMsg& m, const AcoesDoBalao& a);

// Media.
enum class TipoDeMidia { imagem, audio, video, documento };
TipoDeMidia tipoDeMidia(const MensagemMsg& m);
// Drawn width of an inline image (120 for a sticker, else 260).
int larguraDaImagem(const MensagemMsg& m);
// The medium's file name: the last path part of its name, else "mensagem-<medium id>.<ext>".
QString nomeDoArquivoDaMidia(const MensagemMsg& m);
QString mimeDoNome(const QString& nome);
// "<KiB rounded up> KB", "" for 0 or less.
QString tamanhoEmKb(qint64 bytes);
// A thumbnail taken only up to 180,000 Base64 characters, and only when it decodes.
QByteArray miniaturaDe(const MensagemMsg& m);
inline constexpr int kMaiorMiniatura = 180'000;
inline constexpr qint64 kMaiorPdfComCapa = 26'214'400;

// The visitor record's address may open: https, a host, no user information.
bool cadastroPodeAbrir(const QString& endereco);

// The labels typed in the labels dialog: split at every ",", each trimmed, the empty ones
// dropped, order and repeats kept.
QStringList etiquetasDoTexto(const QString& texto);

} // namespace conversa_mensagens
