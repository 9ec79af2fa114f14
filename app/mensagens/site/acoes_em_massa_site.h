#pragma once

// Acting on many website-chat conversations at once: what is selected (one, a range, all the
// filter shows), the rules that forbid an action for a selection, the request the server
// receives and the only answer that confirms it. Plain values in and out; the inbox page runs
// the dialogs, the request and the notices.

#include "core/base/json.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/registros_mensagens.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// In the order of every menu.
enum class AcaoEmMassaSite { arquivar, desarquivar, lida, naoLida, etiquetas, concluir, excluir };

// What the rules need to know about one selected conversation.
struct AlvoDeSelecaoSite {
    QString canal;
    QString papel = QStringLiteral("ver");
    bool emMassa = false;
    bool noArquivo = false;
    bool concluida = false;
    bool exclusaoPendente = false;
    bool sincronizada = false;
    bool exclusaoLiberada = true;
};

// The selected conversation keys (account id + "|" + conversation id) in the order they were
// added, and the anchor of a Shift range.
class SelecaoDeConversasSite {
public:
    // A touch on `chave` among the selectable keys `lista` (in list order): without Shift (or
    // without an anchor in the list) toggles it and makes it the anchor; with Shift adds the
    // range from the anchor. Without `alternar` the selection is emptied first.
    void tocar(const QString& chave, const QStringList& lista, bool alternar, bool shift);
    void todas(const QStringList& chaves);
    void limpar();
    // Keeps only the keys still selectable; the anchor goes when it is no longer selected.
    void conciliar(const QStringList& selecionaveis);
    bool ativa() const { return !_chaves.isEmpty(); }
    bool contem(const QString& chave) const { return _chaves.contains(chave); }
    const QStringList& chaves() const { return _chaves; }
    const std::optional<QString>& ancora() const { return _ancora; }

private:
    QStringList _chaves;
    std::optional<QString> _ancora;
};

namespace acoes_em_massa_site {

inline constexpr int kLimiteDeAlvos = 500;
inline constexpr AcaoEmMassaSite kAcoes[] = {AcaoEmMassaSite::arquivar,  AcaoEmMassaSite::desarquivar,
                                             AcaoEmMassaSite::lida,      AcaoEmMassaSite::naoLida,
                                             AcaoEmMassaSite::etiquetas, AcaoEmMassaSite::concluir,
                                             AcaoEmMassaSite::excluir};

// The Portuguese label ("Arquivar", …) and the name the server knows ("arquivar", "nao_lida", …).
QString rotulo(AcaoEmMassaSite acao);
QString nomeNoFio(AcaoEmMassaSite acao);
QString icone(AcaoEmMassaSite acao);

// The target of a conversation; `conta` is its connected channel account (none: "ver"), `meta`
// the per-account metadata the inbox keeps for it.
AlvoDeSelecaoSite alvoDeConversaSite(const ConversaMsg& conversa, const std::optional<ContaMensageiro>& conta,
                                     const Json& meta);

// The archive table's translation of a Portuguese text for the language code.
QString textoSite(const QString& texto, const QString& codigo);

// Labels typed as one text: split at ",", trimmed, empty pieces dropped, a repeat kept once
// (letter case counts).
QStringList etiquetasDigitadas(const QString& texto);

// The body of POST "/site/conversas/acoes", keys in this order: "operacao", "acao", "alvos"
// [{"conta","conversa","revisao"}], then "etiquetas" or "motivo" when given.
Json corpoDaAcao(const QString& operacao, AcaoEmMassaSite acao, const std::vector<ConversaMsg>& conversas,
                 const std::optional<QStringList>& etiquetas, const std::optional<QString>& motivo);

// The events of an answer that confirms every target: "ok" true, one "site_estado" event per
// distinct target key, no repeat and no other conversation, each with an integer "revisao"
// above 0 and boolean "arquivada" and "excluida". Anything else: none (nothing is applied).
std::optional<std::vector<Json>> eventosConfirmados(const Json& resposta, const QStringList& chavesDosAlvos);

// The seconds the server leaves for an undo ("desfazer_segundos", integer part; 0 when absent).
qint64 segundosParaDesfazer(const Json& resposta);

} // namespace acoes_em_massa_site

namespace selecao_site {

// The Portuguese text of the first rule that forbids the action for the targets, or none.
std::optional<QString> impedimentoDaAcaoSite(AcaoEmMassaSite acao, const QList<AlvoDeSelecaoSite>& alvos);

} // namespace selecao_site
