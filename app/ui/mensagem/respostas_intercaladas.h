#pragma once

// The body of an answer written in rounds: the text cut at the offsets where tool
// actions happened, with a group of actions between the pieces. Pieces and finished
// groups already drawn are kept per message (the frozen blocks) and reused while their
// content and the drawing settings are unchanged, so a streaming answer with many
// rounds redraws only its tail, its last group and groups with running tools.
//
// Also here: removing a bibliography section that repeats the source cards, and the
// cache of public texts per message.

#include "core/base/json.h"
#include "core/registros/models_partes.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/mensagem/pedaco_markdown.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class SelecaoSegura;
class RespostaTransmitida;

// A tool running now in the live answer, placed after a text offset.
struct FerramentaEmCurso {
    qint64 aposTexto = 0;
    QString rotulo;
};

// One group of tool actions placed in the answer text.
struct BlocoDeAcoesIntercaladas {
    qsizetype posicao = 0;
    QList<AcaoDaIa> acoes;
    QStringList emCurso;
};

// Builds the component of one group: (its actions, its running labels, what the live
// answer writes now or none).
using ConstrutorDeFerramentas =
    std::function<QWidget*(const QList<AcaoDaIa>&, const QStringList&, const std::optional<Json>&)>;

namespace message_view {

inline constexpr int maximoDeMensagensCongeladas = 8;
inline constexpr int maximoDeTextosPublicos = 16;

// Groups ordered by offset; actions and running tools at the same clamped offset share one.
QList<BlocoDeAcoesIntercaladas> blocosDeAcoesIntercaladas(const QList<AcaoDaIa>& acoes,
                                                          const QList<FerramentaEmCurso>& emCurso,
                                                          qsizetype tamanhoDoTexto);
// The text without a final bibliography section that only repeats the sources.
QString textoSemBibliografiaDuplicada(const QString& texto, const QList<WebSource>& fontes);
// The public text of a message's text, computed once per change of the text. With
// `transmitindo` the text is a streaming answer's, which only grows at its end: of the text it
// goes on from only the length and the last characters are compared, so a piece costs the
// same however long the answer is; otherwise it is compared whole.
QString textoPublicoGuardado(const QString& mensagemId, const QString& texto, bool transmitindo = false);
// Test-only: empties the public-text cache.
void esquecerTextosPublicosParaTeste();

} // namespace message_view

// The frozen blocks of the answers drawn with tool groups, per message, least recently
// used out past eight messages.
class BlocosCongelados {
public:
    // The message's map (created empty), moved to the most recently used end.
    QHash<QString, QPointer<QWidget>>& de(const QString& mensagemId);
    bool tem(const QString& mensagemId) const { return _mapas.contains(mensagemId); }
    int quantas() const { return int(_ordem.size()); }

private:
    QHash<QString, QHash<QString, QPointer<QWidget>>> _mapas;
    QStringList _ordem;
};

// A scope around one tool group carrying its accordion key to the components inside.
class EscopoDaSanfona : public QWidget {
    Q_OBJECT
public:
    EscopoDaSanfona(const QString& chave, QWidget* filho, QWidget* pai = nullptr);
    const QString& chave() const { return _chave; }
    QWidget* filho() const { return _filho; }
    // The key of the nearest scope above `w`, or none.
    static std::optional<QString> de(const QWidget* w);

private:
    QString _chave;
    QPointer<QWidget> _filho;
};

// A group's content that takes the group's new state in place (the rows of running tools
// keep their animated counts while the answer streams).
class ConteudoDeFerramentas {
public:
    virtual ~ConteudoDeFerramentas() = default;
    virtual void redefinir(const QList<AcaoDaIa>& acoes, const QStringList& emCurso,
                           const std::optional<Json>& escrevendo) = 0;
};

// The inputs of an answer body.
struct EntradasDoCorpo {
    QString mensagemId;
    QString conversaId;
    QString texto;
    QList<WebSource> fontes;
    QList<AcaoDaIa> acoes;
    QList<FerramentaEmCurso> ferramentasIntercaladas;
    std::optional<Json> escrevendoAgora;
    bool transmitindo = false;
    bool escuro = false;
    QString densidade;
    QString estiloDosLinks;
    bool souAdmin = false;
    ConstrutorDeFerramentas construirFerramentas;
    SalvarBlocoDoTrecho aoSalvarBloco;
};

// The body: stretches and groups in a column, rebuilt from new inputs while keeping the
// components that did not change.
class CorpoDaResposta : public QWidget {
    Q_OBJECT
public:
    // The frozen blocks of its tool groups are kept in what `congelados` gives, asked for at
    // each build (tests make it again).
    explicit CorpoDaResposta(QWidget* pai = nullptr,
                             std::function<BlocosCongelados&()> congelados = &servicos_ui::blocosCongelados);
    void definir(const EntradasDoCorpo& entradas);
    // How many builds changed something (the same finished inputs again count none).
    int definicoes() const { return _definicoes; }
    // Components in order (stretches and group scopes).
    QList<QWidget*> componentes() const;

Q_SIGNALS:
    void linkAtivado(const QString& destino, const QString& titulo);

private:
    RespostaTransmitida* _trecho(const EntradasDoTrecho& e, const QString& chave);
    QWidget* _grupo(const EntradasDoCorpo& e, const BlocoDeAcoesIntercaladas& b, int indice);

public:
    // The selection across the answer's pieces.
    SelecaoSegura* selecao() const { return _selecao; }

private:
    std::function<BlocosCongelados&()> _congelados;
    SelecaoSegura* _selecao = nullptr;
    int _definicoes = 0;

    QVBoxLayout* _coluna = nullptr;
    // The streaming stretch (the whole answer, or the tail), kept so it keeps its reveal.
    QPointer<RespostaTransmitida> _vivo;
    // The scopes of the groups built at the last build that may change (the last one and
    // those with tools running), by index.
    QHash<int, QPointer<QWidget>> _gruposVivos;
    // The inputs of the last build, when it was a finished answer's: the same inputs again
    // (the stored answer after its stream) leave every piece as it is.
    std::optional<EntradasDoCorpo> _final;
};
