#pragma once

// One piece of an answer stretch (a settled piece or the live tail) drawn as its own
// markdown document, with the conversation's hooks: citation chips for links that point
// at a source, file chips, code spans, editable prose blocks, plain code blocks, tables
// and image cards. Styles follow the conversation's density.

#include "core/app_state/servicos.h"
#include "core/registros/models_partes.h"
#include "core/texto/links_no_texto.h"
#include "ui/mensagem/markdown.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

// Stores an edited text block: (block text as drawn, new text, occurrence index) -> whether
// it was stored.
using SalvarBlocoDoTrecho = std::function<QCoro::Task<bool>(QString, QString, int)>;

// The inputs of one answer stretch, shared by its pieces.
struct EntradasDoTrecho {
    QString texto;
    bool emTransmissao = false;
    bool escuro = false;
    QString conversaId;
    QString idDoBloco;
    QList<WebSource> fontes;
    bool compacta = false;
    bool linksEmEtiqueta = false;
    // Saves an edited block: (block text as drawn, new text, occurrence index) -> stored.
    // Given only when the answer is not streaming.
    SalvarBlocoDoTrecho aoSalvarBloco;
    // The signed-in account is an administrator (may keep sensitive images).
    bool souAdmin = false;
};

namespace pedaco_markdown {
// The image is marked sensitive by its address's fragment (any case).
bool imagemSensivel(const QString& destino);
// Pixel size of a code span in a body of that size (15 when none): one less, at least 11.
int tamanhoDoCodigoEmLinha(double tamanhoDoCorpo);
// The citation number a link's visible text carries ("2", "[2]"), 0 when none.
int numeroDeCitacao(const QString& visivel);
} // namespace pedaco_markdown

class CitacoesNoTexto;
class PreviaFlutuante;
class TextoRico;

class VistaDoPedaco : public QWidget {
    Q_OBJECT
public:
    // `anteriores`: editable blocks already built before this piece in this build of the
    // stretch, by text; the piece counts on from there (`editaveisContados`).
    // An image's card reads the account's media session from `sessao` and `provedores`.
    VistaDoPedaco(const QString& texto, const QString& chave, const QHash<QString, int>& anteriores,
                  const EntradasDoTrecho& entradas, QWidget* pai = nullptr,
                  const SessaoDaConta& sessao = servicos::sessaoDaConta(),
                  const Provedores& provedores = servicos::provedores());

    const QString& texto() const { return _texto; }
    // Draws another text in this piece (the live tail of a streaming answer, a little
    // longer each time), reusing the text runs already made; `anteriores` as above.
    void redefinir(const QString& texto, const QHash<QString, int>& anteriores, const QList<WebSource>& fontes);
    const QString& chave() const { return _chave; }
    // Gives the piece another key (the live tail that becomes a settled piece).
    void renomear(const QString& chave);
    markdown::VistaMarkdown* markdown() const { return _markdown; }
    // The editable blocks this piece counted, by text, so a reused piece counts again.
    const QHash<QString, int>& editaveisContados() const { return _editaveis; }
    // The piece holds something drawn differently once the answer is final (an editable
    // block, which saves only then; an image, which may be kept only then).
    bool dependeDoFim() const { return !_editaveis.isEmpty() || _temImagem; }
    // The space below the piece: what one drawing of the whole text would leave between
    // this piece and the next (none below the last); and the next piece's text goes on from
    // this one's, as tall together as drawn whole.
    void definirSeguinte(VistaDoPedaco* seguinte);
    CitacoesNoTexto* citacoes() const { return _citacoes; }
    // The floating preview of the piece's web links.
    PreviaFlutuante* previa() const { return _previa; }

protected:
    // Only holds its drawing: out of the application style sheet's reach.
    bool event(QEvent* evento) override;

Q_SIGNALS:
    void linkAtivado(const QString& destino, const QString& titulo);

private:
    // Connects the text runs not connected yet to the previews and citation cards.
    void _ligarTextos(const QList<WebSource>& fontes);

    const SessaoDaConta& _sessao;
    const Provedores& _provedores;
    QString _texto;
    // The links of the text normalised last: a text that grew is read on from there.
    links_no_texto::LinksNormalizados _links;
    QString _chave;
    // The piece's name without its key, for the object names.
    QString _idDoBloco;
    QString _sufixoDoNome;
    QHash<QString, int> _anteriores;
    markdown::EstiloDoMarkdown _estilo;
    QHash<QString, int> _editaveis;
    bool _temImagem = false;
    int _espacoAbaixo = 0;
    // The piece below, when the space was last measured.
    QPointer<const VistaDoPedaco> _seguinte;
    bool _medido = false;
    markdown::VistaMarkdown* _markdown = nullptr;
    // The text runs connected already (looked up on every reveal step of a streaming tail).
    QList<QPointer<TextoRico>> _ligados;
    CitacoesNoTexto* _citacoes = nullptr;
    PreviaFlutuante* _previa = nullptr;
};
