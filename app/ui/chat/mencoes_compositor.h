#pragma once

// The composer's @-mentions: the text controller that keeps the chosen mentions beside
// the text, the chip row that shows them, the suggestion sources of the open
// conversation (other conversations, attached documents, links), and the preparation
// that turns the mentions of a send into "mencao" content parts.

#include "core/app_state/servicos.h"
#include "core/registros/models.h"
#include "core/turno/contexto_mencionado.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class ListaDeConversas;
class SessaoDaConta;
class QHBoxLayout;

// The composer's controller: its text, its selection and at most 8 mentions. It
// notifies (mudou) when the text, the selection or the mentions change.
class EntradaComMencoes : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaximoDeMencoes = 8;

    explicit EntradaComMencoes(QObject* pai = nullptr);

    const QString& texto() const { return _texto; }
    // Offsets in UTF-16 code units; -1 for no selection.
    int selecaoBase() const { return _base; }
    int selecaoExtensao() const { return _extensao; }
    // The caret of a valid, collapsed selection; -1 otherwise.
    int cursor() const { return _base >= 0 && _base == _extensao ? _base : -1; }

    // Text and a collapsed caret (clamped to the text).
    void definirValor(const QString& texto, int cursor);
    void definirTexto(const QString& texto) { definirValor(texto, int(texto.size())); }
    void definirSelecao(int base, int extensao);

    QList<MencaoPrompt> mencoes() const { return _mencoes; }
    // Nothing when 8 are held or one with the same key is.
    void adicionar(const MencaoPrompt& mencao);
    void remover(const MencaoPrompt& mencao);
    void restaurar(const QList<MencaoPrompt>& mencoes);
    // The mentions, then the text.
    void clear();

Q_SIGNALS:
    void mudou();

private:
    QString _texto;
    int _base = 0;
    int _extensao = 0;
    QList<MencaoPrompt> _mencoes;
};

// The chips above the text field, in rows that wrap (4 px apart, rows 2 px apart): one chip
// per mention, with its kind's icon, its label (at most 200 px, elided), a tooltip and a
// close button.
class ChipsDeMencoes : public QWidget {
    Q_OBJECT
public:
    explicit ChipsDeMencoes(EntradaComMencoes* entrada, QWidget* pai = nullptr,
                            tema::Avisos& avisos = servicos_ui::avisos());

private:
    void _reconstruir();

    EntradaComMencoes* _entrada;
    QList<MencaoPrompt> _mostradas;
    bool _primeira = true;
};

namespace mencoes_compositor {

inline constexpr int kConversas = 500;
inline constexpr int kMensagens = 40;
inline constexpr qsizetype kCaracteresDeLinks = 64'000;

// The links of a text that may be offered (http/https, publishable, trailing
// punctuation dropped), in order, without repeats.
QStringList linksDoTexto(const QString& texto);

// Conversations of the same account (not the open one, not background ones), the
// documents of the last 40 messages and of the pending attachments, and the links of the
// last 40 messages; empty without an open conversation.
// `lista` is the loaded conversation list.
QList<MencaoPrompt> fontesDeMencoes(const ListaDeConversas& lista, const std::optional<Conversation>& aberta,
                                    const QList<Message>& mensagens, const QList<ContentPart>& pendentes);

// One "mencao" part per mention handled. Failures are ErroDeEstado with a translated
// sentence ("Selecione uma conversa.", "Referência bloqueada.", "A conta mudou durante o
// envio.", "Não foi possível ler a referência.", "Arquivo grande demais para uma
// menção.", "As menções de arquivos exigem um projeto neste aparelho.", "Referência fora
// do projeto."); "Muitas menções." is a format error.
// What the preparation reads: the projects (the conversation's, for file mentions), the
// tools (a link's page), the local database (a mentioned conversation), asked for at each
// read, and what a project's files are read and mapped through.
struct Leituras {
    const Projetos& projetos = servicos::projetos();
    Ferramentas& ferramentas = servicos::ferramentas();
    std::function<Db&()> banco = &servicos::db;
    AnfitriaoDasMencoes& mencoes = servicos::mencoes();
};
// `sessao` tells the local owner, checked again after every reading.
QCoro::Task<QList<ContentPart>> prepararMencoes(const SessaoDaConta& sessao,
                                                std::optional<Conversation> conversa,
                                                QList<ContentPart> candidatos, QList<MencaoPrompt> mencoes,
                                                QString prompt, Leituras leituras = {});

// The icon name of a mention kind.
QString iconeDoTipo(TipoMencao tipo);

} // namespace mencoes_compositor

namespace anexos {

// Pastes the clipboard's plain text into the controller, replacing its selection (at the
// end when it has none) and leaving the caret after it; nothing when `valido` answers
// false or there is no text.
QCoro::Task<> colarTextoDaAreaDeTransferencia(EntradaComMencoes* controlador, std::function<bool()> valido);

} // namespace anexos
