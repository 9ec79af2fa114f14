// The one path by which the local AI page downloads a model, whatever offered it (a catalogue
// card, the suggestion, a file picked in a Hugging Face repository): the model's published
// licence accepted once per repository and licence, the free space of the models folder's
// own file system compared with the model's size, and only then the download queued.

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "ia_local/ia_local.h"
#include "ui/ia_local/dialogo_de_licenca.h"
#include "ui/ia_local/ia_local_page.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kFolgaDoDisco = 1'073'741'824;

} // namespace

std::optional<quint32> IaLocalPage::corDaFamilia(const QString& familia) const {
    if (const std::optional<FamiliaDoCatalogo> f = _ia.familia(familia)) return f->cor;
    return std::nullopt;
}

QCoro::Task<> IaLocalPage::pedirLicencaEBaixar(ModeloParaBaixar m, std::optional<SugestaoLocal> sugestao) {
    QPointer<IaLocalPage> eu(this);
    IaLocal& ia = _ia;
    if (!ia.licencaJaAceita(m)) {
        // Deleted only once its answer is read: deleted on close, it would take the answer with it.
        QPointer<DialogoDeLicenca> dialogo = new DialogoDeLicenca(m, window());
        dialogo->open();
        const int resposta = co_await qCoro(dialogo.data(), &QDialog::finished);
        if (dialogo) dialogo->deleteLater();
        if (resposta != QDialog::Accepted || !eu) co_return;
    }
    // The space that counts is the models folder's: another disk may hold the rest.
    const QString pasta = ia.pastaDeModelos();
    const std::optional<qint64> livre = ia.discoLivre ? ia.discoLivre(pasta) : IaLocal::_discoLivre(pasta);
    if (livre && *livre < m.tamanho() + kFolgaDoDisco) {
        aviso(idioma::t(u"Falta espaço no disco: o modelo precisa de mais {n} GB livres nesta pasta."_s)
                  .replace(u"{n}"_s, cabimento::gb(m.tamanho() + kFolgaDoDisco - *livre)));
        co_return;
    }
    if (sugestao)
        co_await ia.aplicarSugestao(*sugestao);
    else
        ia.baixar(m);
    if (eu) eu->aviso(idioma::t(u"Baixando {nome} direto do Hugging Face."_s).replace(u"{nome}"_s, m.nome));
}
