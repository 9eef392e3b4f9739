// The request catalogue: account and profile, presets, packs and versions, clips and searches.
#include "online/API_Adaptor.h"
#include "framework/MySharedData.h"
#include "framework/ProductInfo.h"
#include "online/JsonToJuceReader.h"
#include "online/ProperName.h"
#include "online/WebForm.h"

namespace
{
constexpr int registrationTimeoutMs = 6000;
constexpr int userInfoTimeoutMs = 6000;
constexpr int setUserInfoTimeoutMs = 3000;
constexpr int emailTimeoutMs = 5000;
constexpr int clipInfoTimeoutMs = 3000;
constexpr int uploadTimeoutMs = 40000;
constexpr int packSearchStopMs = 10000;
// In bytes, so 200 MB; a file of exactly this size is still accepted by uploadAudioRequest().
constexpr juce::int64 largestUpload = 200000000;

const char* const clipInfoPath = "clip/get_audio_info/";
const char* const searchPlatform = "Varnock";
const char* const fileNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:/=+- .";

/** The version the service knows this release by: "9.07". */
juce::String versionText() { return juce::String (productVersion, 2); }

/** An answer parsed into a new tree of the given type; only the type when it is not JSON. */
juce::ValueTree readTree (const juce::String& json, const juce::Identifier& type)
{
    juce::ValueTree tree (type);
    JsonToJuceReader().ReadJsonSynchronous (json, tree);
    return tree;
}

/** A tempo bound as the service reads it: shortest exact decimal, no trailing zeros. */
juce::String tempoText (float bpm)
{
    // The %g form drops trailing zeros, so 120.0f becomes "120" and 92.5f becomes "92.5". A tempo
    // with no exact binary form goes out as the value the float holds: 120.1f becomes
    // "120.09999847412109".
    return juce::String (juce::String::formatted ("%.17g", (double) bpm));
}

/** The signed-in e-mail that names a user: neither empty nor the stand-in for no account. */
juce::String accountEmail()
{
    // Both getPreset() overloads rely on the empty result to leave user_email out of the request.
    const auto email = webform::userEmail();
    return email == MySharedData::noAccountEmail ? juce::String() : email;
}
}   // namespace

//==============================================================================
// Account and profile.

juce::ValueTree API_Adaptor::customerRegistration (juce::String email, juce::String userName, juce::String password)
{
    const auto url = endpoint ("customer/register/").withParameter ("email", email).withParameter ("password", password).withParameter ("user_name", userName);
    // Without a root address nothing is posted and readTree() gets an empty answer, so the caller
    // still receives a valid "response" tree, only without content.
    return readTree (getRootAddress().isEmpty() ? juce::String() : webform::postAtOnce (url, registrationTimeoutMs), "response");
}

// The flag is ignored: a request is always queued and the returned tree is always invalid, so the
// answer can't be read from the return value. Ids below 1 queue nothing.
juce::ValueTree API_Adaptor::getUserInfo (int userId, bool)
{
    if (userId >= 1)
        addRequest (endpoint ("registration/get_user_info/").withParameter ("user_id", juce::String (userId)), post, {});
    return {};
}

juce::ValueTree API_Adaptor::get_TW_UserInfo (juce::String userEmail, bool sync)
{
    const auto url = endpoint ("registration/get_user_info/").withParameter ("user_email", userEmail);
    // An invalid tree means the request was queued. The synchronous path below always returns a
    // valid "userData" tree, so a caller has to look at its properties, not its validity, to learn
    // whether an answer came.
    if (! sync)
    {
        addRequest (url, post, {});
        return {};
    }
    return readTree (getRootAddress().isEmpty() ? juce::String() : webform::postAtOnce (url, userInfoTimeoutMs), "userData");
}

// Each property of the tree becomes one parameter under its own name. Empty values are left out,
// so this call can't ask the service to blank a field. The post is made on the calling thread and
// its answer is dropped.
void API_Adaptor::setUserInfo (juce::ValueTree changes)
{
    auto url = endpoint ("registration/set_user_info/").withParameter ("user_email", webform::userEmail());
    for (int i = 0; i < changes.getNumProperties(); ++i)
    {
        const auto name = changes.getPropertyName (i);
        if (const auto value = changes.getProperty (name).toString(); value.isNotEmpty())
            url = url.withParameter (name.toString(), value);
    }
    if (getRootAddress().isNotEmpty())
        webform::postAtOnce (url, setUserInfoTimeoutMs);
}

void API_Adaptor::sendEmail (juce::String subject, juce::String message)
{
    if (getRootAddress().isNotEmpty())
        webform::postAtOnce (endpoint ("send_error_email/").withParameter ("subject", subject).withParameter ("message", message), emailTimeoutMs);
}

//==============================================================================
// Presets, packs and versions.

API_Adaptor::Response API_Adaptor::getPreset (juce::String product, juce::String presetName, bool sync)
{
    auto url = endpoint ("presets/get_preset/").withParameter ("preset_name", presetName).withParameter ("product_name", product);
    if (const auto email = accountEmail(); email.isNotEmpty())
        url = url.withParameter ("user_email", email);
    return makeAPICall (url, sync);
}

// Identifies the preset by id alone; the overload above needs the preset name and the product name
// together.
API_Adaptor::Response API_Adaptor::getPreset (int presetId, bool sync)
{
    auto url = endpoint ("presets/get_preset/").withParameter ("preset_id", juce::String (presetId));
    if (const auto email = accountEmail(); email.isNotEmpty())
        url = url.withParameter ("user_email", email);
    return makeAPICall (url, sync);
}

API_Adaptor::Response API_Adaptor::uploadPreset (juce::ValueTree preset, juce::File presetFile, bool sync)
{
    // ValueTree copies share their data, so this also sets the property on the caller's tree. It
    // has to come before the loop, which is what carries the version into the request.
    preset.setProperty ("product_version", versionText(), nullptr);

    auto url = endpoint ("presets/upload_preset/");
    for (int i = 0; i < preset.getNumProperties(); ++i)
    {
        const auto name = preset.getPropertyName (i).toString();
        const auto value = preset.getProperty (preset.getPropertyName (i)).toString();
        // The "state" property, in any letter case, is kept out of the address, as are empty names
        // and values.
        if (! name.equalsIgnoreCase ("state") && name.isNotEmpty() && value.isNotEmpty())
            url = url.withParameter (name, value);
    }
    // An asset without an id reads as -1 and is treated like no asset at all.
    if (const auto asset = preset.getChildWithName ("asset"); asset.isValid() && (int) asset.getProperty ("id", -1) != -1)
        url = url.withParameter ("asset_id", asset.getProperty ("id").toString());

    url = url.withFileToUpload ("preset_file", presetFile, "txt").withParameter ("user_email", webform::userEmail());
    return makeAPICall (url, sync);
}

void API_Adaptor::getPresetPackInfo (int packId)
{
    addRequest (endpoint ("presets/get_pack/").withParameter ("id", juce::String (packId)), post, {});
}

void API_Adaptor::getPresetPackInfo (juce::String product, juce::String packName)
{
    addRequest (endpoint ("presets/get_pack/").withParameter ("product_name", product).withParameter ("pack_name", packName), post, {});
}

void API_Adaptor::getAudioPackInfo (int packId)
{
    addRequest (endpoint ("clip/get_pack_info/").withParameter ("id", juce::String (packId)), post, {});
}

void API_Adaptor::getAllCurrentVersions()
{
    // The service lists its macOS builds under this name; the versions are the same.
    addRequest (endpoint ("updates/get_all_current_versions/").withParameter ("OS", "OSX"), post, {});
}

//==============================================================================
// Clips.

API_Adaptor::Response API_Adaptor::getClipInfo (int clipId, bool sync)
{
    // Id 0 passes here, while setAudioThumbnail() starts at 1.
    if (clipId < 0)
        return {};

    auto url = endpoint (clipInfoPath).withParameter ("id", juce::String (clipId));
    if (const auto email = webform::userEmail(); email.isNotEmpty())
        url = url.withParameter ("email", email);

    // Only a synchronous call with a root address returns an answer, which store() also files
    // under the request URL. A queued call, or one without a root address, ends in the empty
    // Response below.
    if (! sync)
        addRequest (url, post, {});
    else if (getRootAddress().isNotEmpty())
        return store (url, webform::postAtOnce (url, clipInfoTimeoutMs));
    return {};
}

bool API_Adaptor::setAudioThumbnail (int clipId, const juce::File& picture)
{
    constexpr juce::int64 largestPicture = 20000000;
    if (clipId < 1 || ! picture.existsAsFile() || picture.getSize() > largestPicture)
        return false;

    // The URL holds a reference to the picture, and its bytes are read when the request is sent,
    // so the file must stay in place until then.
    addRequest (endpoint ("clip/set_audio_thumbnail/").withParameter ("id", juce::String (clipId)).withFileToUpload ("thumb_file", picture, "image/png"),
                post, {});
    // True means the request was queued, not that the service took the picture.
    return true;
}

juce::ValueTree API_Adaptor::getClipInfoForFilename (juce::String filename, bool sync, juce::String pack)
{
    if (filename.isEmpty())
        return {};

    auto url = endpoint (clipInfoPath);
    if (pack.isNotEmpty())
        url = url.withParameter ("pack", pack);
    if (userData.hasProperty ("email"))
        url = url.withParameter ("email", webform::userEmail());
    // Characters outside the list are dropped, not replaced: "kick#1 (a).wav" is asked for as
    // "kick1 a.wav".
    url = url.withParameter ("filename", filename.retainCharacters (fileNameCharacters));

    if (! sync)
    {
        addRequest (url, post, {});
        return {};
    }
    if (getRootAddress().isEmpty())
        return {};
    // The answer is stored before the change message goes out, so a listener that reacts to it can
    // find the result.
    const auto answer = store (url, webform::postAtOnce (url, clipInfoTimeoutMs));
    sendChangeMessage();
    return answer.tree;
}

// Only builds the request and sends nothing. An empty URL is the refusal for a missing or
// oversized file, and uploadAudio() tests for it before posting.
juce::URL API_Adaptor::uploadAudioRequest (const juce::File& audioFile, const juce::String& pack)
{
    if (! audioFile.existsAsFile() || audioFile.getSize() > largestUpload)
        return {};

    auto url = endpoint ("clip/upload_audio/");
    // The -1 fallback stands for no known user, and user_id is then left out.
    if (const int userId = (int) userData.getProperty ("id", -1); userId != -1)
        url = url.withParameter ("user_id", juce::String (userId));
    url = url.withParameter ("title", toProperName (audioFile.getFileNameWithoutExtension()));
    if (pack.isNotEmpty())
        url = url.withParameter ("pack", pack);
    return url.withFileToUpload ("audio_file", audioFile, "audio/wav");
}

// The flag is ignored: the upload is always posted on the calling thread, and its answer is stored
// under the request URL and returned. A refused file or a missing root address gives an invalid
// tree.
juce::ValueTree API_Adaptor::uploadAudio (juce::File audioFile, juce::String pack, bool)
{
    const auto url = uploadAudioRequest (audioFile, pack);
    if (url.isEmpty() || getRootAddress().isEmpty())
        return {};
    return store (url, webform::postAtOnce (url, uploadTimeoutMs)).tree;
}

//==============================================================================
// Searches.

void API_Adaptor::refreshSearch (SearchParameters params, bool resetFirst)
{
    if (resetFirst)
        reset();

    // The search is kept even when its type is rejected just below. From here on s refers to the
    // member, so the lambdas read currentSearch and not the parameter.
    currentSearch = params;
    const auto& s = currentSearch;
    if (s.searchType < SearchParameters::audioClips || s.searchType > SearchParameters::productPresetPacks)
        return;

    // A pack search replaces whatever the worker is sending: cut it and wait, never kill.
    if (s.searchType == SearchParameters::packs)
        stopWorker (packSearchStopMs);

    const auto email = webform::userEmail();
    juce::URL url;
    // withParameter() returns a new URL, so the result must be assigned back. Each case has to set
    // url to its endpoint before the first add(), or that assignment would discard the parameters.
    const auto add = [&url] (const char* field, const juce::String& value) { url = url.withParameter (field, value); };
    const auto addArtist = [&] {
        if (s.artistId != -1)
            add ("artist", juce::String (s.artistId));
        else if (s.artistName.isNotEmpty())
            add ("artist", s.artistName);
    };
    // The page goes out only once numPages is above 0, so a search with no known page count sends
    // none. The caller decides on the tempo bounds because clips and packs use different tests.
    const auto addPageTempoAndFilters = [&] (bool sendLow, bool sendHigh) {
        if (s.numPages > 0)
            add ("page", juce::String (s.page));
        if (sendLow)
            add ("bpm_low", tempoText (s.bpmLow));
        if (sendHigh)
            add ("bpm_high", tempoText (s.bpmHigh));
        addArtist();
        if (s.contentType.isNotEmpty())
            add ("type", s.contentType);
        if (s.genre.isNotEmpty())
            add ("genre", s.genre);
        if (email.isNotEmpty())
            add ("email", email);
    };

    switch (s.searchType)
    {
        case SearchParameters::audioClips:
            url = endpoint ("audioclip/search_audio/");
            add ("search", s.searchText);
            add ("searchPlatform", searchPlatform);
            // The id wins over the name when both are set, as it does for the artist.
            if (s.packId != -1)
                add ("pack_id", juce::String (s.packId));
            else if (s.packName.isNotEmpty())
                add ("pack_name", s.packName);
            // Each bound is tested by itself: 70 to 120 bpm sends only bpm_high, 80 to 120 sends
            // both, and 70 to 84 sends neither.
            addPageTempoAndFilters (s.bpmLow >= 80.0f, s.bpmHigh >= 85.0f);
            break;
        case SearchParameters::packs:
            url = endpoint ("pack/search/");
            add ("search", s.searchText);
            add ("searchPlatform", searchPlatform);
            // Any tempo bound counts for packs; clips only ask from 80 and 85 bpm up.
            addPageTempoAndFilters (s.bpmLow != 0.0f, s.bpmHigh != 0.0f);
            break;
        case SearchParameters::productPresets:
            url = endpoint ("presets/get_presets/");
            add ("product_name", s.productName);
            // Sent even when empty, and under user_email, where the other searches use email and
            // leave it out when empty.
            add ("user_email", email);
            add ("page", juce::String (s.page));
            if (s.packId != -1)
                add ("pack_id", juce::String (s.packId));
            if (s.searchText.isNotEmpty())
                add ("search", s.searchText);
            break;
        // The range check above lets no type outside the enum's bounds get here, so this branch
        // serves productPresetPacks.
        default:
            url = endpoint ("presets/search_packs/");
            add ("search", s.searchText);
            add ("product_name", s.productName);
            add ("page", juce::String (s.page));
            if (email.isNotEmpty())
                add ("email", email);
            break;
    }
    addRequest (url, post, {});
}

void API_Adaptor::nextPageOfSearchResults()
{
    // Pages count up to and including numPages: with 3 pages, page 2 moves on to 3 and page 3
    // stops. A search whose numPages is still 0 has no next page.
    if (currentSearch.page >= currentSearch.numPages)
        return;
    ++currentSearch.page;
    // The page is raised in currentSearch first because refreshSearch() takes a copy and stores it
    // back. Passing false skips reset(); a pack search still stops the worker before its next page
    // is queued.
    refreshSearch (currentSearch, false);
}
